// The real frame's "&Audio..." and "&Reverb..." open the program's own
// settings windows.
#include "DemoFrameFixture.h"

#include "foundation/OrgCommandIds.h"
#include "settings/AudioSettingsDlg.h"
#include "settings/ReverbSettingsDlg.h"
#include "support/ModalSteps.h"

#include <wx/bookctrl.h>

namespace {

class SettingsWindowsGui : public DemoFrameFixture {};

TEST_F(SettingsWindowsGui, TheMenuCommandsOpenTheirWindows)
{
    PELMORA_REQUIRE_GUI();
    // Each case pairs a menu command id with the title and page count its settings window must
    // show.
    struct Case {
        int command;
        const char* title;
        size_t pages;
    };
    const Case cases[] = {
        {OrgCmd::AudioSettings, "Audio settings", 2},
        {OrgCmd::ReverbSettings, "Reverb settings", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        wxString seen;
        size_t pages = 0;
        // The step runs inside the modal loop that the command starts. It notes each modal
        // property sheet's title and page count, then ends it with Cancel so that
        // ProcessWindowEvent returns.
        QueueModalSteps({[&] {
            for (wxWindow* window : wxTopLevelWindows) {
                auto* sheet = dynamic_cast<wxPropertySheetDialog*>(window);
                // If no modal sheet is open, `seen` stays empty and `pages` stays 0, so both
                // checks below fail.
                if (sheet == nullptr || !sheet->IsModal())
                    continue;
                seen = sheet->GetTitle();
                pages = sheet->GetBookCtrl()->GetPageCount();
                EXPECT_EQ(sheet->GetParent(), frame);
                sheet->EndModal(wxID_CANCEL);
            }
        }});
        // The event is sent to the frame as its menu would send it.
        wxCommandEvent event(wxEVT_MENU, c.command);
        event.SetEventObject(frame);
        frame->ProcessWindowEvent(event);
        EXPECT_EQ(seen, c.title);
        EXPECT_EQ(pages, c.pages);
    }
}

} // namespace
