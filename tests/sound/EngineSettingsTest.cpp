/*
 * Tests how the sound engine (OrgSound) takes its settings from the global configuration: the list
 * of dispositions keyed by MIDI event, and the VST effect slots it loads, reloads, saves and
 * closes through the global host g_vstHost. Each test opens its own TestSettings first and then
 * writes slots and values through g_orgConfig. Load failures show up as prompts recorded by
 * TestPrompt(). g_vstHost outlives any one OrgSound, so a later engine in the same test sees what
 * an earlier one left or closed.
 */
#include "sound/OrgSound.h"

#include "foundation/OrgConfig.h"
#include "sound/VstHost.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"
#include "support/TestSettings.h"
#include "VstTestSupport.h"

#include <gtest/gtest.h>

#include <wx/filefn.h>
#include <wx/filename.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Slots 0 and 1 share event 0xC005 and slot 2 has its own. The map keeps slot 0's file for the
// shared event. After the count drops to 1, reloading leaves a single entry, so entries from
// removed slots do not linger.
TEST(EngineSettings, TheFirstOfTwoDispositionsSharingAnEventWins)
{
    TestSettings settings;
    settings.Open();
    g_orgConfig->SetDispositionCount(3);
    g_orgConfig->SetDispositionFile(0, "/organs/first.disp");
    g_orgConfig->SetDispositionMidi(0, 0xC005);
    g_orgConfig->SetDispositionFile(1, "/organs/second.disp");
    g_orgConfig->SetDispositionMidi(1, 0xC005);
    g_orgConfig->SetDispositionFile(2, "/organs/third.disp");
    g_orgConfig->SetDispositionMidi(2, 0xC006);
    OrgSound sound;
    sound.LoadDispositionList();
    EXPECT_EQ(sound.dispositionMap,
              (std::map<int32_t, wxString>{{0xC005, "/organs/first.disp"}, {0xC006, "/organs/third.disp"}}));

    g_orgConfig->SetDispositionCount(1); // the dialog removed the others
    sound.LoadDispositionList();
    EXPECT_EQ(sound.dispositionMap.size(), 1u);
}

// Copies of the test gain plug-in under names of their own: each is a plug-in
// of its own, whose parameters are saved under its file name.
struct PluginFiles {
    TempDir dir;
    // The copy keeps its own file name, so its saved parameters live under that name. A failed
    // copy only records a test failure; the path is still returned.
    std::string Copy(const std::string& name, const std::string& variant = "gain")
    {
        const std::string path = dir.File(name);
        EXPECT_TRUE(wxCopyFile(vst_test::VariantPath(variant), path));
        return path;
    }
};

float Parameter(int slot, int index)
{
    return g_vstHost->GetEffect(static_cast<unsigned>(slot))->GetParameter(index);
}

TEST(EngineSettings, EffectsFollowTheSettingsKeepingWhatIsLoadedAndReportingFailures)
{
    TestSettings settings;
    settings.Open();
    vst_test::UseProbe();
    PluginFiles files;
    // Parameters are stored under the file's base name, as in "VST/Echo/param2" below for Echo.so.
    const std::string echo = files.Copy("Echo.so"), chorus = files.Copy("Chorus.so");
    vst_test::TestPlugin echoPlugin(echo);
    g_orgConfig->SetVstFile(0, echo);
    // The missing file sits in slot index 1, and the message numbers it "2.", one above the index.
    // Chorus in slot 2 still loads, so exactly one prompt is expected.
    g_orgConfig->SetVstFile(1, files.dir.File("Missing.so"));
    g_orgConfig->SetVstFile(2, chorus);
    g_orgConfig->SetVstParameter("Echo", 0, 0.0f);
    g_orgConfig->SetVstParameter("Echo", 1, 1.0f);
    OrgSound sound; // loads the effects
    ASSERT_NE(g_vstHost, nullptr);
    EXPECT_TRUE(g_vstHost->chainEnabled);
    ASSERT_EQ(TestPrompt().asked.size(), 1u);
    EXPECT_EQ(TestPrompt().asked[0].message,
              "2. VST effect loading error: File not found: " + files.dir.File("Missing.so"))
        << "numbered as the dialog shows the slots, naming the file";
    EXPECT_EQ(TestPrompt().asked[0].caption, "VST effect load");
    EXPECT_EQ(g_vstHost->GetEffect(1), nullptr);
    EXPECT_EQ(g_orgConfig->GetVstFile(1), files.dir.File("Missing.so"))
        << "a missing file may be back at the next start: it keeps its slot";
    ASSERT_NE(g_vstHost->GetEffect(2), nullptr);
    EXPECT_EQ(Parameter(0, 0), 0.0f) << "0 and 1 are applied";
    EXPECT_EQ(Parameter(0, 1), 1.0f);
    EXPECT_EQ(Parameter(0, 2), 0.5f) << "nothing saved: as the plug-in has it";

    // Unchanged slots keep their plug-ins and get the saved values again; an
    // emptied slot is unloaded; values outside 0..1 are not applied.
    VstPlugin* kept = g_vstHost->GetEffect(0);
    // Moving parameter 0 away from its saved 0.0 shows that the reload writes the saved value
    // back.
    g_vstHost->GetEffect(0)->SetParameter(0, 0.75f);
    g_orgConfig->SetVstFile(2, wxString());
    // The value 1.5 lies outside 0..1, so parameter 2 must stay at the plug-in's own 0.5 after the
    // reload.
    settings.Store().Write("VST/Echo/param2", 1.5);
    // Clearing the log first means an empty log afterwards proves the reload neither closed nor
    // reopened Echo.
    echoPlugin.ClearLog();
    sound.LoadVstEffects();
    EXPECT_EQ(g_vstHost->GetEffect(0), kept);
    EXPECT_EQ(echoPlugin.Log(), std::vector<std::string>{}) << "neither closed nor opened again";
    EXPECT_EQ(g_vstHost->GetEffect(2), nullptr);
    EXPECT_EQ(Parameter(0, 0), 0.0f);
    EXPECT_EQ(Parameter(0, 2), 0.5f);

    // Saving stores every slot's file and the loaded plug-in's values.
    g_vstHost->GetEffect(0)->SetParameter(2, 0.25f);
    // Slot 1 never loaded its file, and after saving its configured file reads as empty.
    sound.SaveVstParameters();
    EXPECT_EQ(g_orgConfig->GetVstFile(0), echo);
    EXPECT_EQ(g_orgConfig->GetVstFile(1), "");
    EXPECT_FLOAT_EQ(g_orgConfig->GetVstParameter("Echo", 2), 0.25f);
}

TEST(EngineSettings, SavedParametersComeBackInTheNextEngineAndABrokenSlotIsReported)
{
    TestSettings settings;
    settings.Open();
    vst_test::UseProbe();
    PluginFiles files;
    const std::string room = files.Copy("Room.so"), hall = files.Copy("Hall.so");
    vst_test::TestPlugin roomPlugin(room);
    g_orgConfig->SetVstFile(0, room);
    {
        OrgSound sound;
        const float values[] = {0.25f, 0.0f, 1.0f};
        // The values cover both ends of the range and one point inside it.
        for (int p = 0; p < 3; ++p)
            g_vstHost->GetEffect(0)->SetParameter(p, values[p]);
        sound.SaveVstParameters();
        for (int p = 0; p < 3; ++p)
            EXPECT_DOUBLE_EQ(settings.Store().ReadDouble(wxString::Format("VST/Room/param%d", p), -1.0),
                             values[p]);
    }
    // A fresh start: nothing loaded, the plug-in at its defaults.
    g_vstHost->UnloadEffect(0);
    roomPlugin.Reset();
    // The wrong_magic variant fails to initialise, which gives the second message format. Slot 3
    // still loads after the failing slot 1.
    g_orgConfig->SetVstFile(1, files.Copy("Broken.so", "wrong_magic"));
    g_orgConfig->SetVstFile(3, hall);
    OrgSound sound;
    ASSERT_NE(g_vstHost->GetEffect(0), nullptr);
    EXPECT_FLOAT_EQ(Parameter(0, 0), 0.25f);
    EXPECT_FLOAT_EQ(Parameter(0, 1), 0.0f);
    EXPECT_FLOAT_EQ(Parameter(0, 2), 1.0f);
    ASSERT_EQ(TestPrompt().asked.size(), 1u);
    EXPECT_EQ(TestPrompt().asked[0].message,
              "2. VST effect loading error: Error initializing VST.");
    EXPECT_EQ(TestPrompt().asked[0].caption, "VST effect load");
    EXPECT_EQ(g_vstHost->GetEffect(1), nullptr);
    EXPECT_NE(g_vstHost->GetEffect(3), nullptr);
    EXPECT_TRUE(g_vstHost->chainEnabled);
}

TEST(EngineSettings, TheEngineClosesEveryPluginAtItsEndWithThePortsStopped)
{
    // A plug-in with a thread of its own, which only its effClose ends; left
    // loaded to the end of the process it would end the process.
    TestSettings settings;
    settings.Open();
    vst_test::UseProbe();
    PluginFiles files;
    const std::string threaded = files.Copy("Threaded.so", "own_thread");
    const std::string gain = files.Copy("Gain.so");
    vst_test::TestPlugin threadedPlugin(threaded);
    vst_test::TestPlugin gainPlugin(gain);
    g_orgConfig->SetVstFile(0, threaded);
    g_orgConfig->SetVstFile(2, gain);
    {
        OrgSound sound;
        ASSERT_NE(g_vstHost->GetEffect(0), nullptr);
        ASSERT_NE(g_vstHost->GetEffect(2), nullptr);
        EXPECT_TRUE(threadedPlugin.WorkerRunning());
        threadedPlugin.ClearLog();
        gainPlugin.ClearLog();
    }
    EXPECT_FALSE(threadedPlugin.WorkerRunning()) << "joined by effClose";
    // The ports' stop switches them off and on again; effClose comes last.
    const std::vector<std::string> closing = {"effect 12 0 0 0", "effect 12 0 1 0",
                                              "effect 1 0 0 0"};
    EXPECT_EQ(threadedPlugin.Log(), closing);
    EXPECT_EQ(gainPlugin.Log(), closing);
    // Every slot is emptied and the effect chain is switched off.
    for (unsigned slot = 0; slot < VstHost::SlotCount; ++slot)
        EXPECT_EQ(g_vstHost->GetEffect(slot), nullptr);
    EXPECT_FALSE(g_vstHost->chainEnabled);

    // The next engine loads them again from the settings.
    OrgSound next;
    EXPECT_NE(g_vstHost->GetEffect(0), nullptr);
    EXPECT_TRUE(threadedPlugin.WorkerRunning());
}

TEST(EngineSettings, TheSiblingFolderOfA64BitReverbIsPreferredWhenItHasTheFile)
{
    TestSettings settings;
    settings.Open();
    vst_test::UseProbe();
    PluginFiles files;
    // Both folders exist, but the file is first copied only into the 64-bit one, so the configured
    // path is kept. Once the sibling folder holds a file of the same name, the next engine loads
    // that one instead.
    wxFileName::Mkdir(files.dir.File("Freeverb3_x64"));
    wxFileName::Mkdir(files.dir.File("Freeverb3"));
    const std::string configured = files.Copy("Freeverb3_x64/Room.so");
    g_orgConfig->SetVstFile(0, configured);
    {
        OrgSound sound;
        EXPECT_EQ(g_vstHost->GetEffect(0)->path, configured) << "no sibling file";
    }
    const std::string sibling = files.Copy("Freeverb3/Room.so");
    OrgSound sound;
    EXPECT_EQ(g_vstHost->GetEffect(0)->path, sibling);
}

} // namespace
