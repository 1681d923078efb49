#pragma once
// The toolbar's status line as the reporting code sees it: records every
// report in its order, from whichever thread makes it (savers report from
// their own), and listens for its lifetime. One at a time: the line has one
// listener, and this one removes it when it goes. A suite that needs the
// double to act (to note some state at each report, or to fail) derives and
// overrides a call, calling this one's to keep the record.
#include "files/OrgStatusLine.h"

#include <wx/string.h>

#include <cstddef>
#include <mutex>
#include <vector>

class RecordingStatusLine : public OrgStatusLineListener {
public:
    struct Report {
        char kind;     // 'T' a text, 'P' a progress, 'S' a progress style
        wxString text; // a text's
        int number;    // a progress's percent, a style's number
    };

    RecordingStatusLine() { SetStatusLineListener(this); }
    ~RecordingStatusLine() override { SetStatusLineListener(nullptr); }
    RecordingStatusLine(const RecordingStatusLine&) = delete;
    RecordingStatusLine& operator=(const RecordingStatusLine&) = delete;

    void SetStatusText(const wxString& text) override { Add({'T', text, 0}); }
    void SetProgress(int percent) override { Add({'P', wxString(), percent}); }
    void SetProgressStyle(int style) override { Add({'S', wxString(), style}); }

    std::vector<Report> Reports() const
    {
        const std::lock_guard<std::mutex> hold(lock_);
        return reports_;
    }
    size_t Count() const
    {
        const std::lock_guard<std::mutex> hold(lock_);
        return reports_.size();
    }
    void Clear()
    {
        const std::lock_guard<std::mutex> hold(lock_);
        reports_.clear();
    }

    std::vector<wxString> Texts() const { return Of('T', &Report::text); }
    std::vector<int> Progress() const { return Of('P', &Report::number); }
    // The progress shown while `text` was the latest text.
    std::vector<int> ProgressUnder(const wxString& text) const
    {
        std::vector<int> values;
        bool under = false;
        for (const Report& r : Reports()) {
            if (r.kind == 'T')
                under = r.text == text;
            else if (r.kind == 'P' && under)
                values.push_back(r.number);
        }
        return values;
    }
    // The text that followed each showing of `text`; "(none)" where none did.
    std::vector<wxString> TextsAfter(const wxString& text) const
    {
        const std::vector<wxString> texts = Texts();
        std::vector<wxString> next;
        for (size_t i = 0; i < texts.size(); ++i)
            if (texts[i] == text)
                next.push_back(i + 1 < texts.size() ? texts[i + 1] : wxString("(none)"));
        return next;
    }
    // The style in force when `text` was shown last; -1 when it never was.
    int StyleOf(const wxString& text) const
    {
        int style = 0;
        int found = -1;
        for (const Report& r : Reports()) {
            if (r.kind == 'S')
                style = r.number;
            else if (r.kind == 'T' && r.text == text)
                found = style;
        }
        return found;
    }

private:
    template <typename Field> std::vector<Field> Of(char kind, Field Report::*field) const
    {
        std::vector<Field> values;
        for (const Report& r : Reports())
            if (r.kind == kind)
                values.push_back(r.*field);
        return values;
    }
    void Add(Report report)
    {
        const std::lock_guard<std::mutex> hold(lock_);
        reports_.push_back(std::move(report));
    }

    mutable std::mutex lock_;
    std::vector<Report> reports_;
};
