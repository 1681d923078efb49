#pragma once
// The log of a recording double: every call in order, as text. A test that
// gives several doubles one log sees the order between their calls.
#include <string>
#include <utility>
#include <vector>

class CallRecorder {
public:
    using CallLog = std::vector<std::string>;

    CallRecorder() : calls(own_) {}
    explicit CallRecorder(CallLog& log) : calls(log) {}
    CallRecorder(const CallRecorder&) = delete;
    CallRecorder& operator=(const CallRecorder&) = delete;

    // Every call in order.
    CallLog& calls;

protected:
    void Record(std::string call) { calls.push_back(std::move(call)); }
    static std::string Text(bool value) { return value ? "true" : "false"; }

private:
    CallLog own_;
};
