#pragma once
// Stands in for one of the editor's value dialogs: it knows nothing of the
// organ and reports its current value as five integers through the program's
// preview callback on every change, and once more when it goes with the
// value it keeps: the one confirmed with OK, else the one it opened with.
// The position and crescendo dialogs do not report when they go.
#include "editor/PreviewCallback.h"

#include <array>

class ValueDialogDouble {
public:
    using Value = std::array<int, 5>;

    explicit ValueDialogDouble(Value opening, bool reportsWhenGone = true)
        : kept_(opening), current_(opening), reportsWhenGone_(reportsWhenGone)
    {
    }
    ~ValueDialogDouble()
    {
        if (reportsWhenGone_)
            Report(kept_);
    }
    ValueDialogDouble(const ValueDialogDouble&) = delete;
    ValueDialogDouble& operator=(const ValueDialogDouble&) = delete;

    // The user changes a control.
    void Change(Value value)
    {
        current_ = value;
        Report(value);
    }
    // OK: the current value is kept.
    void Confirm() { kept_ = current_; }

private:
    static void Report(const Value& v)
    {
        if (const PreviewCallback& report = GetPreviewCallback())
            report(v[0], v[1], v[2], v[3], v[4]);
    }

    Value kept_;
    Value current_;
    bool reportsWhenGone_;
};
