// The "spec.A/D" page of "MIDI settings": its nine buttons, the analog bits
// dialog each opens, and that what that dialog stored stays when the MIDI
// settings are then cancelled.
#include "settings/AnalogBitsDlg.h"
#include "settings/MidiSettingsDlg.h"

#include "foundation/OrgConfig.h"
#include "sound/OrgSound.h"
#include "support/ModalSteps.h"
#include "support/TestGui.h"
#include "support/TestSettings.h"

#include <gtest/gtest.h>

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <vector>

namespace {

// Each test needs a display, and each opens a fresh settings store; the second test later restarts
// that store to read back what the analog bits dialog wrote.
class AnalogInputsPageGui : public ::testing::Test {
protected:
    void SetUp() override
    {
        PELMORA_REQUIRE_GUI();
        settings.Open();
    }

    TestSettings settings;
};

TEST_F(AnalogInputsPageGui, NineButtonsInRowsOfTwoUnderTheExplanation)
{
    MidiSettingsDlg dialog(nullptr);
    wxBookCtrlBase* book = dialog.GetBookCtrl();
    // The MIDI settings have seven pages, and the analog page is found by its index constant and
    // its tab text.
    ASSERT_EQ(book->GetPageCount(), 7u);
    EXPECT_EQ(book->GetPageText(MidiSettingsDlg::PageAnalog), "spec.A/D");
    wxPanel* page = dialog.PagePanel(MidiSettingsDlg::PageAnalog);
    ASSERT_EQ(book->GetPage(MidiSettingsDlg::PageAnalog), page);

    const char* const labels[] = {"Crescendo",   "Volume",      "Enclosure 1",
                                  "Enclosure 2", "Enclosure 3", "Enclosure 4",
                                  "Enclosure 5", "Enclosure 6", "Finetune"};
    for (int input = 0; input < MidiSettingsDlg::AnalogInputCount; ++input) {
        wxButton* button = dialog.AnalogButton(input);
        ASSERT_NE(button, nullptr) << input;
        // The nine buttons take consecutive ids, so input 0 has 1828 and input 8 has 1836.
        EXPECT_EQ(button->GetId(), 1828 + input);
        EXPECT_EQ(button->GetLabel(), labels[input]);
        EXPECT_EQ(button->GetParent(), page);
    }

    // The explanation, then the rows (0, 1), (2, 3), (4, 5), (6, 7), (8).
    wxSizer* column = page->GetSizer();
    ASSERT_NE(column, nullptr);
    // Six sizer items: the explanation text at item 0, then one horizontal row for each pair of
    // buttons, the last row holding only Finetune.
    ASSERT_EQ(column->GetItemCount(), 6u);
    auto* text = dynamic_cast<wxStaticText*>(column->GetItem(size_t{0})->GetWindow());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetLabel(), "This special page gives you the option to set up analog inputs "
                                "controlled by digital bits.");
    const std::vector<std::vector<int>> rows = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {8}};
    for (size_t r = 0; r < rows.size(); ++r) {
        // Row r sits at item r + 1 because item 0 is the explanation.
        wxSizer* row = column->GetItem(r + 1)->GetSizer();
        ASSERT_NE(row, nullptr) << r;
        ASSERT_EQ(row->GetItemCount(), rows[r].size()) << r;
        for (size_t i = 0; i < rows[r].size(); ++i)
            EXPECT_EQ(row->GetItem(i)->GetWindow(), dialog.AnalogButton(rows[r][i])) << r;
    }
}

TEST_F(AnalogInputsPageGui, AButtonOpensItsInputAndItsChangeSurvivesCancel)
{
    OrgSound sound;
    struct Opened {
        wxString caption;
        int input = -1;
    };
    std::vector<Opened> opened;
    // Records the caption and input of whatever dialog is modal at that moment, or an empty
    // caption and -1 if it is not an AnalogBitsDlg.
    auto look = [&opened] {
        auto* bits = dynamic_cast<AnalogBitsDlg*>(OpenModalDialog());
        opened.push_back({bits != nullptr ? bits->GetTitle() : wxString(),
                          bits != nullptr ? bits->Input() : -1});
    };
    // Steps nest: each outer step queues the inner step first and then presses the button that
    // opens the analog dialog, so the inner step runs once that dialog's own modal loop is
    // running.
    QueueModalSteps({
        [&] {
            // The third enclosure: a bit event typed in and OK.
            QueueModalSteps({[&] {
                look();
                // Bit 0 of input 4 becomes a note event on channel 2, data 77; stored as 0x90 for
                // note, plus 1 for channel 2, then 77 = 0x4D, giving 0x914D.
                SendChoice(OpenModalDialog(), AnalogBitsDlg::IdEvent + 0, AnalogBitsDlg::EventNote);
                SendSpin(OpenModalDialog(), AnalogBitsDlg::IdChannel + 0, 2);
                SendSpin(OpenModalDialog(), AnalogBitsDlg::IdData + 0, 77);
                SendButton(OpenModalDialog(), wxID_OK);
            }});
            SendButton(OpenModalDialog(), MidiSettingsDlg::IdAnalogButton + 4);
        },
        [&] {
            QueueModalSteps({[&] {
                look();
                SendButton(OpenModalDialog(), wxID_CANCEL);
            }});
            SendButton(OpenModalDialog(), MidiSettingsDlg::IdAnalogButton + 8);
        },
        [] { SendButton(OpenModalDialog(), wxID_CANCEL); },
    });
    {
        MidiSettingsDlg dialog(nullptr);
        // The whole MIDI settings dialog is cancelled, yet the event set in the analog dialog by
        // OK must remain.
        EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    }
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].caption, "Enclosure 3 setup");
    EXPECT_EQ(opened[0].input, 4);
    EXPECT_EQ(opened[1].caption, "Finetune setup");
    EXPECT_EQ(opened[1].input, 8);

    // The engine holds the event right away, and after the store restarts the stored value is the
    // same, so the analog dialog wrote it itself.
    EXPECT_EQ(sound.analogBits.GetBitEvent(4, 0), 0x914D);
    settings.Restart();
    EXPECT_EQ(settings.Open().GetMidiAnalogBit(4, 0), 0x914D);
}

} // namespace
