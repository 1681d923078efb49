// The font dialogs: the face list with the builder's preferred faces first,
// choosing a face, and the size dialog's named, point and pixel sizes with
// what it shows on the console while it is open.
#include "editor_dialogs/FontDlgs.h"

#include "DialogTestSupport.h"

#include "console/ExImageFiles.h"
#include "support/ModalSteps.h"
#include "support/TempDir.h"
#include "support/TestGui.h"

#include <gtest/gtest.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include <vector>

namespace {

using dialog_test::PreviewRecorder;
using dialog_test::Report;

// Copies a wxArrayString into a std::vector so that EXPECT_EQ can compare a whole face list with
// one expected vector and print both lists when they differ.
std::vector<wxString> Names(const wxArrayString& list)
{
    return std::vector<wxString>(list.begin(), list.end());
}

// The faces the fake system reports, given out of order and with one name in lower case; every
// expected list ends Alpha, Beta, gamma, so the builder must sort them without regard to case.
const wxArrayString systemFaces = [] {
    wxArrayString faces;
    for (const char* name : {"gamma Mono", "Beta Serif", "Alpha Sans"})
        faces.Add(name);
    return faces;
}();

// Each case writes a preferred-faces file, or none, and expects BuildFontFaceList to give the
// preferred names first, then the separator line, then every system face.
TEST(FontFaceList, PreferredFacesComeFirstAsWrittenThenEveryFace)
{
    const std::vector<wxString> all = {"Alpha Sans", "Beta Serif", "gamma Mono"};
    // Builds an expected list from the preferred names. For example, with({"Beta Serif"}) gives
    // {"Beta Serif", "==========", "Alpha Sans", "Beta Serif", "gamma Mono"}, so a preferred face
    // is listed again below the separator.
    auto with = [&all](std::vector<wxString> first) {
        first.push_back("==========");
        first.insert(first.end(), all.begin(), all.end());
        return first;
    };
    struct Case {
        const char* name;
        const char* file; // null: no file
        std::vector<wxString> list;
    };
    // The cases show what the builder does with a preferred-faces file. Names keep their spelling
    // but lose blanks and tabs around them. Empty lines are dropped, and so are lines that start
    // with ';' after blanks. Names no system face matches are dropped. What is left is sorted
    // without regard to case, and names that differ only in case are all kept. When no name is
    // left, the separator is left out too, just as for an empty or missing file.
    const Case cases[] = {
        {"lines as LF", "alpha sans\n; note\n\n Beta Serif \n", with({"alpha sans", "Beta Serif"})},
        {"lines as CR LF with a byte-order mark",
         "\xEF\xBB\xBF"
         "alpha sans\r\n; note\r\n\r\n Beta Serif \r\n",
         with({"alpha sans", "Beta Serif"})},
        {"lines as CR", "alpha sans\r; note\r\r Beta Serif ", with({"alpha sans", "Beta Serif"})},
        {"sorted without regard to case, twice is twice", "gamma mono\nBETA SERIF\nGAMMA MONO\n",
         with({"BETA SERIF", "gamma mono", "GAMMA MONO"})},
        {"tabs and a comment after blanks", "\tBeta Serif\t\n   ; Alpha Sans\n",
         with({"Beta Serif"})},
        {"only unknown names", "Zeta\nOmega Serif\n", all},
        {"empty file", "", all},
        {"no file", nullptr, all},
    };
    // Each case gets its own TempDir, so a file written for one case is never seen by the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // With no file, the path names "none.txt" in an empty folder, where nothing is ever
        // written.
        const std::string path =
            c.file != nullptr ? dir.Write("PreferredFonts.txt", c.file) : dir.File("none.txt");
        EXPECT_EQ(Names(BuildFontFaceList(systemFaces, wxString::FromUTF8(path))), c.list);
    }
}

class FontDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skips the test where no GUI can run. The program path is then set inside the temp
        // folder, where Preferred writes PreferredFonts.txt, and the dialogs' lists in these tests
        // show the faces written there.
        PELMORA_REQUIRE_GUI();
        SetExProgramPath(wxString::FromUTF8(dir.File("pelmora")));
    }
    // Clears the program path so that later tests do not look into this fixture's temp folder.
    void TearDown() override { SetExProgramPath(wxString()); }
    void Preferred(const std::string& text) { dir.Write("PreferredFonts.txt", text); }

    TempDir dir;
    // Makes the three fixed faces the system faces that the dialogs see while the fixture lives.
    OrgScopedSet<FontFaceSource> faces_{SetFontFaceSource, [] { return systemFaces; }};
};
// An empty subclass that only gives the dialog's tests their own suite name.
class FontnameDlgGui : public FontDialogs {};

TEST_F(FontnameDlgGui, TheListOffersThePreferredFacesAndANameIsFoundWithoutRegardToCase)
{
    // Only "alpha sans" is preferred, so the list starts with it as written, then the separator,
    // then all three system faces.
    Preferred("alpha sans\n");
    FontnameDlg dialog(nullptr, false);
    EXPECT_EQ(dialog.GetTitle(), "Font name selection");
    EXPECT_EQ(Names(dialog.face->GetStrings()),
              (std::vector<wxString>{"alpha sans", "==========", "Alpha Sans", "Beta Serif",
                                     "gamma Mono"}));
    EXPECT_EQ(dialog.GetFontName(), "");
    struct Case {
        const char* given;
        const char* shown;
    };
    // A name that matches a system face without regard to case comes back in the system's
    // spelling. Unknown names and the empty name come back unchanged.
    const Case cases[] = {
        {"ALPHA SANS", "Alpha Sans"}, // the system's spelling
        {"beta serif", "Beta Serif"},
        {"Unknown Face", "Unknown Face"},
        {"", ""},
    };
    for (const Case& c : cases) {
        dialog.SetFontName(c.given);
        EXPECT_EQ(dialog.GetFontName(), c.shown) << c.given;
    }
    // The samples follow the face typed.
    dialog.SetFontName("Beta Serif");
    // Sends a text-change event as typing does. Every sample must then take the typed face, not
    // the "Beta Serif" set just before.
    dialog_test::SendComboText(&dialog, FontnameDlg::ID_Face, "gamma Mono");
    for (wxStaticText* sample : dialog.samples)
        EXPECT_EQ(sample->GetFont().GetFaceName(), "gamma Mono");
    EXPECT_EQ(dialog.samples[0]->GetLabel(), "Trompete magna");
    EXPECT_EQ(dialog.samples[3]->GetFont().GetPointSize(), 10);
}

TEST_F(FontnameDlgGui, TheSeparatorIsNeverAFaceAndTheHintShowsOnlyForAnObject)
{
    Preferred("Beta Serif\n");
    // Looks among the dialog's direct children for the hint text. These tests show the hint only
    // when the second constructor argument is true.
    auto hintShown = [](const wxDialog& dialog) {
        for (const wxWindow* child : dialog.GetChildren())
            if (const auto* text = dynamic_cast<const wxStaticText*>(child);
                text != nullptr &&
                text->GetLabel() == "To use default font\nleave empty the font name list.\n")
                return true;
        return false;
    };
    // A temporary dialog, built and destroyed within this expression.
    EXPECT_FALSE(hintShown(FontnameDlg(nullptr, false)));
    FontnameDlg dialog(nullptr, true);
    EXPECT_TRUE(hintShown(dialog));
    // The lower-case name is taken in the system's spelling "gamma Mono", and this is the face the
    // separator must not replace.
    dialog.SetFontName("gamma mono");
    // With one preferred face, the separator sits at index 1: "Beta Serif", "==========", then the
    // system faces.
    const int separator = dialog.face->FindString("==========", true);
    ASSERT_EQ(separator, 1);
    int result = 0;
    // The steps run in order inside ShowModal's loop. The first picks the separator as the user
    // would, and the second checks the face and presses OK.
    QueueModalSteps({[&] {
                         // Picked from the list: the text changes, then the choice is told.
                         dialog.face->SetSelection(separator);
                         dialog_test::SendComboText(&dialog, FontnameDlg::ID_Face, "==========");
                         wxCommandEvent picked(wxEVT_COMBOBOX, FontnameDlg::ID_Face);
                         picked.SetInt(separator);
                         picked.SetEventObject(dialog.face);
                         dialog.face->GetEventHandler()->ProcessEvent(picked);
                     },
                     [&] {
                         EXPECT_EQ(dialog.GetFontName(), "gamma Mono");
                         // Typed: OK still gives the face before.
                         dialog.face->ChangeValue("==========");
                         SendButton(&dialog, wxID_OK);
                     }});
    result = dialog.ShowModal();
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(dialog.GetFontName(), "gamma Mono");
}

class FontsizeDlgGui : public FontDialogs {};

// Each case opens the dialog on an (xSize, size) pair and checks which of the six radios is chosen
// and each spin's value and enabled state. It then takes one user step and checks the reports sent
// to the console and the points spin afterwards.
TEST_F(FontsizeDlgGui, ThePairOpensOnItsChoiceAndEachChangeIsShownAtOnce)
{
    struct Spin {
        int value;
        bool enabled;
    };
    struct Case {
        int xSize, size;
        // This is the index into dialog.radios. In the cases, 6 opens on 0 and 8 opens on 2. A
        // point size such as 9 opens on 4 with the points spin enabled. A negative size opens on 5
        // with both pixel spins enabled, its height shown positive (-12 as 12).
        int choice; // 0..5
        Spin points, x, y;
        // Null for the cases that only check how the dialog opens.
        std::function<void(wxDialog&)> change; // the user's step, if any
        // The pairs sent to the console while the dialog is open, as Report{xSize, size, 0, 0, 0}.
        // A pixel height is sent negated, so the height 12 goes as -12. Opening sends nothing.
        std::vector<Report> reports;
        Spin pointsAfter;
    };
    auto radio = [](int id) { return [id](wxDialog& d) { SendRadio(&d, id); }; };
    auto spin = [](int id, int value) {
        return [id, value](wxDialog& d) { SendSpin(&d, id, value); };
    };
    const Case cases[] = {
        {0, 8, 2, {8, false}, {0, false}, {0, false}, nullptr, {}, {8, false}},
        {0, 6, 0, {6, false}, {0, false}, {0, false}, nullptr, {}, {6, false}},
        {5,
         -12,
         5,
         {10, false},
         {5, true},
         {12, true},
         spin(FontsizeDlg::ID_PixelHeight, 12),
         {{5, -12, 0, 0, 0}},
         {10, false}},
        {0,
         9,
         4,
         {9, true},
         {0, false},
         {0, false},
         spin(FontsizeDlg::ID_Points, 11),
         {{0, 11, 0, 0, 0}},
         {11, true}},
        // A point size turned into pixels starts at the smallest height a
        // definition takes.
        {0,
         8,
         2,
         {8, false},
         {0, false},
         {0, false},
         radio(FontsizeDlg::ID_Pixels),
         {{0, -4, 0, 0, 0}},
         {10, false}},
        {0,
         9,
         4,
         {9, true},
         {0, false},
         {0, false},
         radio(FontsizeDlg::ID_Large),
         {{0, 10, 0, 0, 0}},
         {10, false}},
        {7,
         -20,
         5,
         {10, false},
         {7, true},
         {20, true},
         radio(FontsizeDlg::ID_Small),
         {{0, 6, 0, 0, 0}},
         {6, false}},
    };
    // The recorder lives outside the dialog's scope, so it also catches what the dialog sends when
    // it is destroyed.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.xSize << ", " << c.size << ")");
        PreviewRecorder recorder;
        {
            FontsizeDlg dialog(nullptr, c.xSize, c.size);
            EXPECT_EQ(dialog.GetTitle(), "Font size selection");
            for (int i = 0; i < 6; ++i)
                EXPECT_EQ(dialog.radios[i]->GetValue(), i == c.choice) << i;
            auto check = [](wxSpinCtrl* s, Spin expected, const char* name) {
                EXPECT_EQ(s->GetValue(), expected.value) << name;
                EXPECT_EQ(s->IsEnabled(), expected.enabled) << name;
            };
            check(dialog.points, c.points, "points");
            check(dialog.pixelWidth, c.x, "x");
            check(dialog.pixelHeight, c.y, "y");
            // Each step is reported at once, so the reports can be compared right after it with no
            // event pumping.
            if (c.change)
                c.change(dialog);
            EXPECT_EQ(recorder.reports, c.reports);
            check(dialog.points, c.pointsAfter, "points after");
        }
        // Gone without OK: the opening pair once more.
        ASSERT_FALSE(recorder.reports.empty());
        EXPECT_EQ(recorder.reports.back(), (Report{c.xSize, c.size, 0, 0, 0}));
    }
}

// Opening on point size 8 and choosing pixels reports height 4. A height of 2 is raised to 4 and
// 120 is cut to 99, so after width 6 the pair is {6, -99}. After OK, the last report repeats the
// shown pair rather than the opening one.
TEST_F(FontsizeDlgGui, PixelHeightsStayWithinWhatADefinitionTakesAndOkKeepsTheShownPair)
{
    PreviewRecorder recorder;
    {
        FontsizeDlg dialog(nullptr, 0, 8);
        QueueModalSteps({[&] { SendRadio(&dialog, FontsizeDlg::ID_Pixels); },
                         [&] { SendSpin(&dialog, FontsizeDlg::ID_PixelHeight, 2); },
                         [&] { SendSpin(&dialog, FontsizeDlg::ID_PixelWidth, 6); },
                         [&] { SendSpin(&dialog, FontsizeDlg::ID_PixelHeight, 120); },
                         [&] { SendButton(&dialog, wxID_OK); }});
        // All five queued steps run inside ShowModal; the last one presses OK.
        EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    }
    EXPECT_EQ(recorder.reports, (std::vector<Report>{{0, -4, 0, 0, 0},
                                                     {0, -4, 0, 0, 0},
                                                     {6, -4, 0, 0, 0},
                                                     {6, -99, 0, 0, 0},
                                                     {6, -99, 0, 0, 0}}));
}

// The dialog opens on the pixel pair (3, -14). Normal reports point size 7, and Other reports 7
// again. Cancel itself reports nothing, so only destroying the dialog brings back {3, -14}.
TEST_F(FontsizeDlgGui, CancelAfterChangesReportsTheOpeningPairWhenTheDialogGoes)
{
    PreviewRecorder recorder;
    {
        FontsizeDlg dialog(nullptr, 3, -14);
        QueueModalSteps({[&] { SendRadio(&dialog, FontsizeDlg::ID_Normal); },
                         [&] { SendRadio(&dialog, FontsizeDlg::ID_Other); },
                         [&] { SendButton(&dialog, wxID_CANCEL); }});
        EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
        // Only the two radio steps have been reported while the dialog still exists.
        EXPECT_EQ(recorder.reports.size(), 2u);
    }
    EXPECT_EQ(recorder.reports,
              (std::vector<Report>{{0, 7, 0, 0, 0}, {0, 7, 0, 0, 0}, {3, -14, 0, 0, 0}}));
}

} // namespace
