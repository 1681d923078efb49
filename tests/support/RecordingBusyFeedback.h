#pragma once
// The GUI's busy cursor and input block as the engine sees them: records every
// call, counts what is open, and installs itself for its lifetime (the
// implementation installed before comes back afterwards).
#include "platform/BusyFeedback.h"
#include "platform/OrgReplaceable.h"

#include <string>
#include <vector>

class RecordingBusyFeedback final : public BusyFeedback {
public:
    RecordingBusyFeedback() : install_(SetBusyFeedback, this) {}
    RecordingBusyFeedback(const RecordingBusyFeedback&) = delete;
    RecordingBusyFeedback& operator=(const RecordingBusyFeedback&) = delete;

    void BeginBusyCursor() override { Note("cursor", busy, 1); }
    void EndBusyCursor() override { Note("/cursor", busy, -1); }
    void BeginInputBlock() override { Note("block", blocked, 1); }
    void EndInputBlock() override { Note("/block", blocked, -1); }

    std::vector<std::string> calls;
    // Open busy cursors and input blocks now.
    int busy = 0;
    int blocked = 0;

private:
    void Note(const char* call, int& open, int step)
    {
        calls.emplace_back(call);
        open += step;
    }

    OrgScopedSet<BusyFeedback*> install_;
};
