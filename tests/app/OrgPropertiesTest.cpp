// The disposition properties dialog and its link: what each page shows for a
// hand-built organ, which information files get a link and what a click on
// it opens, and the dialog opened by its command over the real frame with the
// demo organ.
#include "app/OrgProperties.h"

#include "app/OrgFrame.h"

#include "DemoFrameFixture.h"
#include "app/wxStaticLink.h"
#include "files/OrgFile.h"
#include "foundation/OrgCommandIds.h"
#include "foundation/OrgConfig.h"
#include "model/OrgStop.h"
#include "platform/UrlOpener.h"
#include "support/DisplayInput.h"
#include "support/EventPump.h"
#include "support/ModalSteps.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"
#include "support/TestGui.h"
#include "support/TestSettings.h"

#include "DemoOrgan.h"

#include <gtest/gtest.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/tooltip.h>
#include <wx/uiaction.h>

#include <sys/stat.h>

#include <memory>
#include <vector>

namespace {

// The whole text is compared against the placeholders, ignoring case, and the empty text also
// counts as unknown. A leading space or extra words make the value known.
TEST(OrgProperties, PlaceholdersAreUnknownOnlyWhenTheWholeTextIsOne)
{
    struct Case {
        const char* text;
        bool known;
    };
    for (const Case& c : {Case{"", false}, Case{"fictional", false}, Case{"UNKNOWN", false},
                          Case{"None", false}, Case{"n/a", false}, Case{"N/A", false},
                          Case{" unknown", true}, Case{"unknown church", true}, Case{"x", true}})
        EXPECT_EQ(IsKnownValue(wxString::FromUTF8(c.text)), c.known) << c.text;
}

TEST(OrgProperties, OnlyAnExistingPageOrDocumentGetsALink)
{
    TempDir dir;
    // The file name holds a space, a '#' and a two-byte UTF-8 letter. In the URL they become %20,
    // %23 and the two %-escaped bytes, while the upper-case extension is still accepted.
    const wxString page = wxString::FromUTF8(dir.Write("a b#\xC3\xA9.HTM", "<p>x</p>"));
    EXPECT_EQ(InfoLinkTarget(page),
              wxString::FromUTF8(("file://" + dir.Path() + "/a%20b%23%C3%A9.HTM").c_str()));
    EXPECT_EQ(InfoLinkTarget(wxString::FromUTF8(dir.Write("notes.txt", "x"))),
              wxString::FromUTF8(("file://" + dir.Path() + "/notes.txt").c_str()));
    EXPECT_NE(InfoLinkTarget(wxString::FromUTF8(dir.Write("d.pdf", "x"))), "");
    EXPECT_NE(InfoLinkTarget(wxString::FromUTF8(dir.Write("d.html", "x"))), "");
    // A script, a launcher, a folder named like a page, a missing file: no link.
    EXPECT_EQ(InfoLinkTarget(wxString::FromUTF8(dir.Write("run.sh", "#!/bin/sh\n"))), "");
    EXPECT_EQ(InfoLinkTarget(wxString::FromUTF8(dir.Write("go.desktop", "[Desktop Entry]\n"))), "");
    const std::string folder = dir.File("folder.html");
    // A directory with a page extension checks that only regular files get a link, not any path
    // with a matching name.
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    EXPECT_EQ(InfoLinkTarget(wxString::FromUTF8(folder)), "");
    EXPECT_EQ(InfoLinkTarget(wxString::FromUTF8(dir.File("missing.htm"))), "");
    EXPECT_EQ(InfoLinkTarget(""), "");
}

// Every static text of a page, in order; a link as "[label]".
std::vector<wxString> Texts(wxWindow* page)
{
    std::vector<wxString> texts;
    for (wxWindow* child : page->GetChildren()) {
        // Links are tested for first, so a link is reported in brackets and never as plain text.
        if (dynamic_cast<wxStaticLink*>(child) != nullptr)
            texts.push_back("[" + child->GetLabel() + "]");
        else if (auto* text = dynamic_cast<wxStaticText*>(child))
            texts.push_back(text->GetLabel());
    }
    return texts;
}

wxNotebook* BookOf(wxDialog& dialog)
{
    // Only direct children are searched, so this finds the dialog's top-level notebook and returns
    // null when there is none.
    for (wxWindow* child : dialog.GetChildren())
        if (auto* book = dynamic_cast<wxNotebook*>(child))
            return book;
    return nullptr;
}

class PropertiesGui : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every field except the name holds a placeholder, so by default the data page shows a
        // single row.
        organ.ChurchName = "St. Anne";
        organ.ChurchAddress = "Unknown";
        organ.OrganBuilder = "fictional";
        organ.OrganBuildDate = "N/A";
        organ.RecordingDetails = "none";
        organ.OrganComments = "";
        // The dialog reads the organ through this global. TearDown clears it again, because the
        // organ dies with the fixture.
        theOrgan = &organ;
    }
    void TearDown() override
    {
        theOrgan = nullptr;
        // Restores the default URL opener after a test that swapped in a recorder.
        SetUrlOpener(nullptr);
    }
    void AddStops(int manual, int count)
    {
        for (int i = 0; i < count; ++i)
            organ.Manuals[manual].stops.push_back(std::make_unique<OrgStop>());
    }
    OrgFile organ;
    TempDir dir;
};

TEST_F(PropertiesGui, PlaceholdersAndNoInformationFileLeaveOnlyTheName)
{
    PELMORA_REQUIRE_GUI();
    OrgProperties dialog(nullptr);
    EXPECT_EQ(dialog.GetTitle(), "Disposition properties");
    // The dialog has a fixed size, a Data page and a Technical details page, with the first page
    // selected. It offers only OK and no Cancel.
    EXPECT_EQ(dialog.GetSize(), wxSize(300, 350));
    wxNotebook* book = BookOf(dialog);
    ASSERT_NE(book, nullptr);
    ASSERT_EQ(book->GetPageCount(), 2u);
    EXPECT_EQ(book->GetPageText(0), "Data");
    EXPECT_EQ(book->GetPageText(1), "Technical details");
    EXPECT_EQ(book->GetSelection(), 0);
    EXPECT_EQ(Texts(book->GetPage(0)), (std::vector<wxString>{"Name", "St. Anne"}));
    EXPECT_NE(dialog.FindWindow(wxID_OK), nullptr);
    EXPECT_EQ(dialog.FindWindow(wxID_CANCEL), nullptr);
}

TEST_F(PropertiesGui, KnownValuesShowTheirRowsAndAPageFileItsLink)
{
    PELMORA_REQUIRE_GUI();
    organ.ChurchAddress = "unknown church";
    organ.OrganBuilder = "Builder & Sons";
    organ.OrganBuildDate = "1901";
    // The leading space makes this value count as known, even though "none" alone would not.
    organ.RecordingDetails = " none";
    organ.OrganComments = "Restored";
    organ.InfoFilename = wxString::FromUTF8(dir.Write("info.html", "<p>x</p>"));
    OrgProperties dialog(nullptr);
    wxWindow* page = BookOf(dialog)->GetPage(0);
    // Each known field adds a caption and then its value. The existing info.html adds the "More
    // information" link last.
    EXPECT_EQ(Texts(page), (std::vector<wxString>{"Name", "St. Anne", "Address", "unknown church", "Builder",
                                                  "Builder & Sons", "Date", "1901", "Recording details", " none",
                                                  "Other comments", "Restored", "[More information]"}));
    // Captions are bold and values are not, which the "Address" row and its value check.
    for (wxWindow* child : page->GetChildren()) {
        if (child->GetLabel() == "Address") {
            EXPECT_EQ(child->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
        }
        if (child->GetLabel() == "unknown church") {
            EXPECT_NE(child->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
        }
    }
}

TEST_F(PropertiesGui, AScriptAsInformationFileGetsNoLink)
{
    PELMORA_REQUIRE_GUI();
    // The script exists but is not a page or document, so the dialog shows no link, just as
    // InfoLinkTarget gives none.
    organ.InfoFilename = wxString::FromUTF8(dir.Write("info.sh", "#!/bin/sh\n"));
    OrgProperties dialog(nullptr);
    EXPECT_EQ(Texts(BookOf(dialog)->GetPage(0)), (std::vector<wxString>{"Name", "St. Anne"}));
}

TEST_F(PropertiesGui, TechnicalDetailsCountTheOrgan)
{
    PELMORA_REQUIRE_GUI();
    struct Case {
        int first, last;
        int64_t bytes;
        const char* manuals;
        int stops;
        const char* memory;
    };
    // Manual m gets m + 1 stops, and only manuals First to Last are counted. So 0-3 gives 1+2+3+4
    // stops, labelled with the pedal, and 1-2 gives 2+3 stops without it. 3145728 bytes is 3 *
    // 1024 * 1024, shown as 3.00 MB.
    for (const Case& c : {Case{0, 3, 512, "4 manuals (pedal + 3 manuals)", 1 + 2 + 3 + 4, "512 B memory"},
                          Case{1, 2, 3145728, "2 manuals (without pedal)", 2 + 3, "3.00 MB memory"}}) {
        OrgFile counted;
        // The global is pointed at the local organ for this case and restored at the end of each
        // pass, before the local organ is destroyed.
        theOrgan = &counted;
        for (int m = 0; m <= 3; ++m)
            for (int i = 0; i <= m; ++i)
                counted.Manuals[m].stops.push_back(std::make_unique<OrgStop>());
        counted.FirstManual = static_cast<int16_t>(c.first);
        counted.LastManual = static_cast<int16_t>(c.last);
        counted.NumberOfWindchestGroups = 5;
        counted.NumberOfEnclosures = 2;
        counted.NumberOfTremulants = 1;
        counted.NumberOfReversiblePistons = 7;
        counted.NumberOfDivisionalCouplers = 3;
        counted.NumberOfGenerals = 10;
        counted.SampleCount = 1234;
        counted.SampleBytes = c.bytes;
        counted.MinLoops = 1;
        counted.MaxLoops = 4;
        OrgProperties dialog(nullptr);
        EXPECT_EQ(Texts(BookOf(dialog)->GetPage(1)),
                  (std::vector<wxString>{c.manuals, "5 windchests", "2 enclosures", "1 tremulants",
                                         wxString::Format("%d stops", c.stops), "7 pistons",
                                         "3 divisional couplers", "10 setzers", "1234 pipes", c.memory,
                                         "1-4 loops"}));
        theOrgan = &organ;
    }
}

TEST_F(PropertiesGui, TheLinkLooksLikeOneAndEachReleaseOpensItsTarget)
{
    PELMORA_REQUIRE_GUI();
    std::vector<wxString> opened;
    // The recorder replaces the default opener, so clicks are captured and no real file is opened.
    SetUrlOpener([&opened](const wxString& url) { opened.push_back(url); });
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "link");
    auto* link = new wxStaticLink(frame, "More information", "file:///tmp/info.html");
    EXPECT_EQ(link->GetForegroundColour(), wxColour(0, 0, 255));
    EXPECT_EQ(link->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_TRUE(link->GetFont().GetUnderlined());
    // The link keeps its parent's point size and changes only colour, weight and underline.
    EXPECT_EQ(link->GetFont().GetPointSize(), frame->GetFont().GetPointSize());
    EXPECT_TRUE(link->GetCursor().IsOk());
    ASSERT_NE(link->GetToolTip(), nullptr);
    EXPECT_EQ(link->GetToolTip()->GetTip(), "file:///tmp/info.html");
    const auto send = [link](wxEventType type) {
        wxMouseEvent event(type);
        event.SetEventObject(link);
        link->GetEventHandler()->ProcessEvent(event);
    };
    // A press alone opens nothing. Each release opens the target, even one without a press of its
    // own, which is why two releases open it twice.
    send(wxEVT_LEFT_DOWN);
    EXPECT_TRUE(opened.empty());
    send(wxEVT_LEFT_UP);
    send(wxEVT_LEFT_UP);
    EXPECT_EQ(opened, (std::vector<wxString>{"file:///tmp/info.html", "file:///tmp/info.html"}));
    delete frame;
}

// The Properties command over the real frame with the demo organ loaded.
using PropertiesFrameGui = DemoFrameTest;

TEST_F(PropertiesFrameGui, TheCommandShowsTheDialogAndChangesNothing)
{
    PELMORA_REQUIRE_GUI();
    ASSERT_TRUE(loaded);
    PumpUntilSettled();
    ASSERT_NE(theOrgan, nullptr);
    // The load stored the first window positions; that save is not the dialog's.
    frame->StopSaveTimer();
    theOrgan->SettingsModified = false;
    const wxString name = theOrgan->ChurchName;
    settings.Store().ClearLog();
    std::vector<wxString> data;
    std::vector<wxString> details;
    // The step runs while the dialog's modal loop is going. It finds the dialog among the
    // top-level windows, copies both pages and presses OK, which lets the command return.
    QueueModalSteps({[&] {
        OrgProperties* dialog = nullptr;
        for (wxWindow* top : wxTopLevelWindows)
            if (auto* found = dynamic_cast<OrgProperties*>(top))
                dialog = found;
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->GetParent(), frame);
        data = Texts(BookOf(*dialog)->GetPage(0));
        details = Texts(BookOf(*dialog)->GetPage(1));
        wxCommandEvent press(wxEVT_BUTTON, wxID_OK);
        wxWindow* ok = dialog->FindWindow(wxID_OK);
        press.SetEventObject(ok);
        ok->GetEventHandler()->ProcessEvent(press);
    }});
    wxCommandEvent command(wxEVT_MENU, OrgCmd::Properties);
    frame->ProcessWindowEvent(command);
    ASSERT_GE(data.size(), 2u);
    EXPECT_EQ(data[0], "Name");
    EXPECT_EQ(data[1], name);
    // The 11 detail rows follow the hand-built test. The first is the manuals line ending in ")"
    // and the tenth is the memory line.
    ASSERT_EQ(details.size(), 11u);
    EXPECT_TRUE(details[0].EndsWith(")")) << details[0];
    EXPECT_TRUE(details[9].EndsWith(" memory")) << details[9];
    // Opening and confirming the dialog must leave the organ, its modified flag, the save timer
    // and the settings store as they were.
    EXPECT_EQ(theOrgan->ChurchName, name);
    EXPECT_FALSE(theOrgan->SettingsModified);
    EXPECT_FALSE(frame->IsSaveTimerRunning());
    EXPECT_TRUE(settings.Store().changes.empty());
}

} // namespace

namespace {
TEST(StaticLinkInputGui, ARealClickOpensTheTargetOnce)
{
    PELMORA_REQUIRE_GUI();
    std::vector<wxString> opened;
    SetUrlOpener([&opened](const wxString& url) { opened.push_back(url); });
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "link", wxPoint(50, 50), wxSize(300, 200));
    auto* link = new wxStaticLink(frame, "More information", "file:///tmp/info.html");
    link->Move(20, 20);
    frame->Show();
    // The click goes through the display at (5, 5) inside the link and waits until the recorder
    // has seen an open.
    EXPECT_TRUE(ClickThroughDisplay(*link, wxPoint(5, 5), [&opened] { return !opened.empty(); }));
    // A click opens once, also when every event of it is handled.
    PumpUntilSettled();
    EXPECT_EQ(opened.size(), 1u);
    SetUrlOpener(nullptr);
    delete frame;
}
} // namespace
