// "Stop settings" without an organ and with a manual that has no controls:
// no pages and handlers that do nothing; a page's clearing buttons still mark
// the organ's settings modified.
#include "settings/StopSettingsDlg.h"

#include "files/OrgFile.h"
#include "support/ModalSteps.h"
#include "support/RecordingFrameLink.h"
#include "support/TestGui.h"

#include <gtest/gtest.h>

#include <wx/bookctrl.h>
#include <wx/listctrl.h>

#include <utility>
#include <vector>

namespace {

// Gives an empty shortcut text for every code, so no shortcut names enter the pages.
wxString NoShortcut(uint8_t)
{
    return wxString();
}

TEST(StopSettingsEmptyGui, WithoutAnOrganThereAreNoPages)
{
    PELMORA_REQUIRE_GUI();
    theOrgan = nullptr;
    RecordingFrameLink link;
    StopSettingsDlg dialog(nullptr, NoShortcut);
    EXPECT_EQ(dialog.GetTitle(), "Stop settings");
    EXPECT_EQ(dialog.GetBookCtrl()->GetPageCount(), 0u);
    for (int slot = 0; slot < StopSettingsDlg::SlotCount; ++slot)
        EXPECT_EQ(dialog.PageList(slot), nullptr);
    EXPECT_EQ(StopSettingsDlg::ControlAt(0, 0), nullptr);
    EXPECT_TRUE(link.calls.empty());
}

TEST(StopSettingsEmptyGui, ClearingAPageWithoutControlsStillMarksTheSettingsModified)
{
    PELMORA_REQUIRE_GUI();
    OrgFile organ;
    theOrgan = &organ;
    // One manual, numbered 1, named "Great" and with no controls, gives its own page plus the
    // setzer page.
    organ.FirstManual = 1;
    organ.LastManual = 1;
    organ.Manuals[1].name = "Great";
    RecordingFrameLink link;
    {
        StopSettingsDlg dialog(nullptr, NoShortcut);
        wxBookCtrlBase* book = dialog.GetBookCtrl();
        ASSERT_EQ(book->GetPageCount(), 2u);
        EXPECT_EQ(book->GetPageText(0), "Great");
        EXPECT_EQ(book->GetPageText(1), "Setzers");
        ASSERT_NE(dialog.PageList(1), nullptr);
        // List ids count up from 101 by slot: slot 1 is 102 and slot 7 is 108.
        EXPECT_EQ(dialog.PageList(1)->GetId(), 102);
        EXPECT_EQ(dialog.PageList(7)->GetId(), 108);
        EXPECT_EQ(dialog.PageList(1)->GetItemCount(), 0);
        // Five buttons are pressed in all, and three modifications are expected, one for each
        // clearing button.
        for (int id : {StopSettingsDlg::IdDeleteEvents, StopSettingsDlg::IdDeleteKeys,
                       StopSettingsDlg::IdDeleteFeedback})
            SendButton(&dialog, id + 1);
        SendButton(&dialog, StopSettingsDlg::IdProperties + 1);
        SendButton(&dialog, StopSettingsDlg::IdShortcut + 7);
    }
    EXPECT_EQ(link.modifications,
              (std::vector<std::pair<bool, bool>>(3, std::make_pair(true, false))));
    // The organ is local to this test, so the global pointer is cleared before the organ is
    // destroyed.
    theOrgan = nullptr;
}

TEST(StopSettingsText, FeedbackWords)
{
    // Bits 8 to 11 plus one give the first number and the low byte gives the second: 0x0424 →
    // 05/36 and 0x0FFF → 16/255. Bit 12 gives "def", and 0 gives dashes.
    const std::pair<int, const char*> cases[] = {{0, "--/--"},
                                                 {0x0424, "05/36"},
                                                 {0x1024, "def/36"},
                                                 {0x0000 | 1, "01/1"},
                                                 {0x0FFF, "16/255"}};
    for (const auto& c : cases)
        EXPECT_EQ(StopSettingsDlg::FeedbackText(c.first), c.second) << c.first;
}

} // namespace
