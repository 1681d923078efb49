#include "app/WxBusyFeedback.h"

#include <wx/app.h>
#include <wx/utils.h>

#include <memory>
#include <vector>

namespace {

// Only a GUI application has a cursor and windows; a console one (a test
// without a display) goes without both.
bool HasWindows()
{
    return dynamic_cast<wxApp*>(wxAppConsole::GetInstance()) != nullptr;
}

class WxFeedback final : public BusyFeedback {
public:
    void BeginBusyCursor() override
    {
        const bool shown = HasWindows();
        if (shown)
            wxBeginBusyCursor();
        cursors_.push_back(shown);
    }
    void EndBusyCursor() override
    {
        if (cursors_.empty())
            return;
        if (cursors_.back())
            wxEndBusyCursor();
        cursors_.pop_back();
    }
    void BeginInputBlock() override
    {
        blocks_.push_back(HasWindows() ? std::make_unique<wxWindowDisabler>() : nullptr);
    }
    void EndInputBlock() override
    {
        // The last block made is undone first: wxWindowDisabler enables again
        // what it disabled itself.
        if (!blocks_.empty())
            blocks_.pop_back();
    }

private:
    // Whether each open Begin showed the cursor, innermost last.
    std::vector<bool> cursors_;
    // Each open block's disabler (null without windows), innermost last.
    std::vector<std::unique_ptr<wxWindowDisabler>> blocks_;
};

} // namespace

BusyFeedback& WxBusyFeedback()
{
    static WxFeedback feedback;
    return feedback;
}
