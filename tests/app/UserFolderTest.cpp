// The user's files on a fresh home: with no folder chosen in the settings, the
// demo's user settings are read from the XDG data folder, where tools/run.sh
// puts them, and the organ's saves land there too.
#include "app/OrgFrame.h"

#include "files/OrgFile.h"
#include "foundation/OrgConfig.h"
#include "foundation/OrgUtil.h"
#include "model/OrgStop.h"
#include "support/DemoOrganCopy.h"
#include "support/EventPump.h"
#include "support/ScopedEnv.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"
#include "support/TestGui.h"
#include "support/TestSettings.h"

#include "DemoOrgan.h"

#include <gtest/gtest.h>

#include <wx/ffile.h>
#include <wx/filefn.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

std::string ReadText(const std::string& path)
{
    wxString text;
    wxFFile file(wxString::FromUTF8(path), "rb");
    if (file.IsOpened())
        file.ReadAll(&text, wxConvUTF8);
    return std::string(text.utf8_str());
}

TEST(UserFolderGui, AFreshHomeReadsAndSavesTheDemosUserSettingsInTheXdgDataFolder)
{
    PELMORA_REQUIRE_GUI();
    TempDir dir;
    const std::string home = dir.File("home");
    struct Case {
        const char* xdg; // nullptr: unset
        std::string folder;
    };
    // The other spellings of XDG_DATA_HOME are the settings' own tests; each
    // case here loads the whole demo.
    const Case cases[] = {
        {nullptr, home + "/.local/share/Pelmora"},
        {"xdg", dir.File("xdg") + "/Pelmora"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xdg ? c.xdg : "(unset)");
        const std::string xdg = c.xdg ? dir.File(c.xdg) : std::string();
        ScopedEnv homeEnv("HOME", home.c_str());
        ScopedEnv xdgEnv("XDG_DATA_HOME", c.xdg ? xdg.c_str() : nullptr);
        TestSettings settings; // nothing stored: the program's default folder
        settings.Open();
        g_orgConfig->SetPipesFileNotExist(0);
        ASSERT_EQ(g_orgConfig->GetUserPath(), wxString::FromUTF8(c.folder));

        // What tools/run.sh writes, with a registration of the organist's
        // own for the first general: Octave 8' instead of Subbass 16' on the
        // pedal.
        const testdata::DemoOrganResult demo = CopyDemoOrgan(dir.File("demo"));
        ASSERT_TRUE(demo.ok) << demo.error;
        bool written = false;
        std::string error;
        ASSERT_TRUE(testdata::WriteDemoUserSettings(c.folder, written, error)) << error;
        const std::string user = c.folder + "/" + testdata::DemoUserName;
        std::string text = ReadText(user);
        ASSERT_NE(text.find("[_Main]"), std::string::npos) << text;
        text += "[_Gen1]\r\nStp0=0000000000000002\r\nStp1=0000000000000001\r\n"
                "Stp2=0000000000000002\r\n\r\n";
        {
            wxFFile out(wxString::FromUTF8(user), "wb");
            ASSERT_TRUE(out.Write(wxString::FromUTF8(text), wxConvUTF8));
        }

        auto* frame = new OrgFrame(nullptr, wxID_ANY, "start");
        frame->Show();
        ASSERT_TRUE(frame->LoadOrgan(wxString::FromUTF8(demo.dispPath), false));
        ASSERT_NE(theOrgan, nullptr);
        auto& pedal = theOrgan->Manuals[0].stops;
        EXPECT_FALSE(pedal[0]->IsOn()) << "Subbass 16'";
        EXPECT_TRUE(pedal[1]->IsOn()) << "Octave 8', as the file says";

        // A later save of the organ's settings replaces that file.
        theOrgan->Manuals[2].stops[2]->SetState(true); // Oboe 8'
        ASSERT_TRUE(theOrgan->SaveSettings(wxString::FromUTF8(demo.dispPath), false));
        EXPECT_NE(ReadText(user), text) << "saved into " << user;
        EXPECT_FALSE(wxDirExists(wxString::FromUTF8(home + "/.Pelmora")));
        frame->Destroy();
        PumpEventsUntil([] { return GetMainFrame() == nullptr; }, 5000);
    }
}

} // namespace
