// The registration-set commands and the menu accelerators on the real frame
// with the demo organ loaded the program's own way.
#include "app/OrgFrame.h"

#include "DemoFrameFixture.h"

#include "files/OrgFile.h"
#include "foundation/OrgCommandIds.h"
#include "foundation/OrgConfig.h"
#include "model/OrgCoupler.h"
#include "model/OrgTremulant.h"
#include "support/EventPump.h"
#include "support/FakeClock.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"
#include "support/TestGui.h"
#include "support/TestSettings.h"

#include "DemoOrgan.h"

#include <gtest/gtest.h>

#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/uiaction.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class DemoFrameGui : public DemoFrameFixture {
protected:
    bool Load()
    {
        const bool loaded = frame->LoadOrgan(demoPath, false);
        EXPECT_TRUE(loaded) << (TestPrompt().asked.empty() ? wxString()
                                                           : TestPrompt().asked[0].message);
        TestPrompt().asked.clear();
        return loaded && theOrgan != nullptr;
    }
    void Command(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        frame->ProcessWindowEvent(event);
    }
    uint32_t& CouplerSteps() { return theOrgan->Manuals[1].couplers[0]->crescendoMask; }
    uint32_t& TremulantSteps() { return theOrgan->Tremulants[0]->crescendoMask; }
};

wxString Read(const wxString& path)
{
    wxString text;
    wxFFile file(path, "rb");
    if (file.IsOpened())
        file.ReadAll(&text, wxConvUTF8);
    return text;
}

} // namespace

TEST_F(DemoFrameGui, RegistrationSetsGoToFilesAndComeBack)
{
    PELMORA_REQUIRE_GUI();
    ScopedFakeClock time;
    ASSERT_TRUE(Load());
    ASSERT_FALSE(theOrgan->Manuals[1].couplers.empty());
    ASSERT_FALSE(theOrgan->Tremulants.empty());
    CouplerSteps() = 0x5;
    TremulantSteps() = 0x80000000u;

    const wxString drg = wxString::FromUTF8(dir.File("sets/evening.drg"));
    wxFileName::Mkdir(wxFileName(drg).GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    TestPrompt().ChooseFiles({drg});
    Command(OrgCmd::SaveRegistration);
    ASSERT_TRUE(wxFileExists(drg));
    EXPECT_TRUE(Read(drg).StartsWith("[Main]")) << Read(drg);
    EXPECT_TRUE(TestPrompt().asked.empty());
    EXPECT_EQ(frame->GetLastChosenFolder(), wxFileName(drg).GetPath());

    CouplerSteps() = 0;
    TremulantSteps() = 0;
    theOrgan->SettingsModified = false;
    TestPrompt().ChooseFiles({drg});
    Command(OrgCmd::LoadRegistration);
    ASSERT_EQ(TestPrompt().choosers.size(), 2u);
    EXPECT_EQ(TestPrompt().choosers[1].folder, wxFileName(drg).GetPath())
        << "starts where the last file was";
    EXPECT_TRUE(TestPrompt().asked.empty()) << "a good load shows nothing";
    EXPECT_EQ(CouplerSteps(), 0x5u);
    EXPECT_EQ(TremulantSteps(), 0x80000000u);
    EXPECT_TRUE(theOrgan->SettingsModified);

    // The .user file written 3000 ms later holds the restored steps.
    const wxString user = theOrgan->SettingsPath;
    time.clock.Advance(3000);
    frame->CheckSaveTimer();
    ASSERT_TRUE(wxFileExists(user)) << user;
    EXPECT_FALSE(theOrgan->SettingsModified);
}

TEST_F(DemoFrameGui, TheOrgansFilesSavedThroughLinksKeepThemAndReachTheirFiles)
{
    // The organ's .user file that was a link gave way to a plain file at its
    // first save, and the file it led to never got the change.
    PELMORA_REQUIRE_GUI();
    struct Case {
        const char* kind;
        const char* link;   // what the link holds: a file in the test's folder, or a
                            // second link beside it
        const char* target; // the file that gets the saves, in the test's folder
    };
    const Case cases[] = {
        {"to a file in another folder", "elsewhere/Demo.user", "elsewhere/Demo.user"},
        {"relative, through a second link", "Second.user", "elsewhere/Demo.user"},
        {"dangling", "elsewhere/Demo.user", nullptr},
    };
    const std::string user = std::string(userDir.utf8_str()) + "/" + testdata::DemoUserName;
    wxFileName::Mkdir(userDir, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    wxFileName::Mkdir(wxString::FromUTF8(dir.File("elsewhere")), wxS_DIR_DEFAULT,
                      wxPATH_MKDIR_FULL);
    const std::string target = dir.File("elsewhere/Demo.user");
    ASSERT_EQ(::symlink(target.c_str(), (std::string(userDir.utf8_str()) + "/Second.user").c_str()),
              0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ::unlink(user.c_str());
        ::unlink(target.c_str());
        if (c.target != nullptr)
            std::ofstream(target) << "[_Main]\r\n";
        const std::string holds =
            std::string(c.link) == "Second.user" ? c.link : dir.File(c.link);
        ASSERT_EQ(::symlink(holds.c_str(), user.c_str()), 0);
        ASSERT_TRUE(Load());
        CouplerSteps() = 0x5;
        frame->SaveOrganSettings();
        EXPECT_TRUE(TestPrompt().asked.empty());
        struct stat info;
        ASSERT_EQ(::lstat(user.c_str(), &info), 0);
        EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link stays";
        const wxString saved = Read(wxString::FromUTF8(target));
        EXPECT_TRUE(saved.StartsWith("[_Main]")) << saved;
        EXPECT_GT(saved.length(), 9u) << "the settings, not what was there";
        Command(OrgCmd::Close);
        ASSERT_EQ(theOrgan, nullptr);
        if (&c != &cases[0])
            continue;
        // The next load reads the change through the link.
        ASSERT_TRUE(Load());
        EXPECT_EQ(CouplerSteps(), 0x5u);
        Command(OrgCmd::Close);
        ASSERT_EQ(::lstat(user.c_str(), &info), 0);
        EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link stays";
    }

    // A registration set saved over a link reaches its file as well.
    ASSERT_TRUE(Load());
    const std::string drg = dir.File("evening.drg");
    ASSERT_EQ(::symlink("elsewhere/evening.drg", drg.c_str()), 0);
    TestPrompt().ChooseFiles({wxString::FromUTF8(drg)});
    Command(OrgCmd::SaveRegistration);
    EXPECT_TRUE(TestPrompt().asked.empty());
    struct stat info;
    ASSERT_EQ(::lstat(drg.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link stays";
    EXPECT_TRUE(Read(wxString::FromUTF8(dir.File("elsewhere/evening.drg"))).StartsWith("[Main]"));
}

TEST_F(DemoFrameGui, FailedRegistrationFilesAreShownWithTheirPath)
{
    PELMORA_REQUIRE_GUI();
    ASSERT_TRUE(Load());
    // Another organ's set: the reader's text under the chosen path.
    const wxString other = wxString::FromUTF8(dir.File("other.drg"));
    {
        wxFFile file(other, "wb");
        file.Write(wxString(
            "[Main]\r\nChurchName=Elsewhere\r\nFirstMan=0\r\nLastMan=2\r\nNTrm=1\r\nNGen=4\r\n"));
    }
    TestPrompt().ChooseFiles({other});
    Command(OrgCmd::LoadRegistration);
    ASSERT_EQ(TestPrompt().asked.size(), 1u);
    EXPECT_TRUE(TestPrompt().asked[0].message.StartsWith(other + "\nregistration set: "))
        << TestPrompt().asked[0].message;
    EXPECT_EQ(TestPrompt().asked[0].caption, "Registration set loading");
    EXPECT_EQ(TestPrompt().asked[0].style, wxOK | wxICON_ERROR | wxCENTRE);

    // A set that cannot be written is reported, not taken for saved: the
    // file once, and the system's reason.
    const wxString nowhere = wxString::FromUTF8(dir.File("missing/folder/set.drg"));
    TestPrompt().ChooseFiles({nowhere});
    Command(OrgCmd::SaveRegistration);
    ASSERT_EQ(TestPrompt().asked.size(), 2u);
    EXPECT_EQ(TestPrompt().asked[1].message.utf8_string(),
              ("Error writing file: " + nowhere +
               " could not be created.\nNo new file could be made in " +
               wxString::FromUTF8(dir.File("missing/folder")) + ": " + wxSysErrorMsgStr(ENOENT))
                  .utf8_string());
    EXPECT_EQ(TestPrompt().asked[1].caption, "Registration set saving");
    EXPECT_FALSE(wxFileExists(nowhere));
}

// Real keys: the suite gets a display of its own.
class DemoFrameInputGui : public DemoFrameGui {};

TEST_F(DemoFrameInputGui, AcceleratorsWorkWithoutOpeningAMenu)
{
    PELMORA_REQUIRE_GUI();
    // Without a window manager the keyboard follows the pointer.
    wxUIActionSimulator keys;
    const auto pointAtFrame = [&] {
        frame->Raise();
        const wxPoint inside = frame->GetScreenPosition() + wxPoint(100, 100);
        keys.MouseMove(inside);
        frame->SetFocus();
        PumpUntilPointerAt(inside, 3000);
    };
    pointAtFrame();
    keys.Char('r', wxMOD_CONTROL);
    keys.Char('-');
    // "&Open..." needs no organ: it shows that the keys arrive at all.
    keys.Char('o', wxMOD_CONTROL);
    PELMORA_NEEDS(PumpEventsUntil([this] { return !delivered.empty(); }, 3000),
                  "a display that takes simulated keys");
    PumpUntilSettled();
    EXPECT_EQ(delivered, std::vector<int>{OrgCmd::Open})
        << "no recording before a load; '-' is no Setzer step";

    ASSERT_TRUE(Load());
    delivered.clear();
    // After a load the idle pass alone (no menu opened) enables the item, so
    // its accelerator is alive. (Typed keys cannot follow here: without a
    // window manager nobody gives the keyboard back to the frame when the
    // progress dialog goes.)
    wxMenuItem* record = frame->GetMenuBar()->FindItem(OrgCmd::Record);
    ASSERT_TRUE(PumpEventsUntil([record] { return record->IsEnabled(); }, 5000));
    frame->ProcessCommand(OrgCmd::Record);
    EXPECT_EQ(delivered, std::vector<int>{OrgCmd::Record});
}
