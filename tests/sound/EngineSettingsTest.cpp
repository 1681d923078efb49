#include "sound/OrgSound.h"

#include "foundation/OrgConfig.h"
#include "sound/VstHostSeam.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"
#include "support/TestSettings.h"

#include <gtest/gtest.h>

#include <wx/filename.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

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

// A plug-in with three parameters that remembers what was set on it.
class FakeEffect : public VstEffectSeam {
public:
    explicit FakeEffect(const wxString& path) : path_(path) {}
    wxString Path() const override { return path_; }
    int ParameterCount() const override { return 3; }
    float GetParameter(int index) const override { return values[index]; }
    void SetParameter(int index, float value) override { values[index] = value; }
    float values[3] = {0.5f, 0.5f, 0.5f};

private:
    wxString path_;
};

// The effect host: loads whatever file exists, logs loads and unloads and
// watches that the chain is off while slots change.
class FakeHost : public VstHostSeam {
public:
    FakeHost() { SetVstHostSeam(this); }
    ~FakeHost() override { SetVstHostSeam(nullptr); }
    wxString LoadEffect(int slot, const wxString& path) override
    {
        log.push_back("load " + std::to_string(slot) + " " + wxFileName(path).GetFullName().ToStdString());
        chainOffWhileChanging &= !chain;
        slots[slot].reset();
        if (!wxFileName::FileExists(path))
            return "no such plug-in";
        slots[slot] = std::make_unique<FakeEffect>(path);
        return wxString();
    }
    void UnloadEffect(int slot) override
    {
        if (slots[slot])
            log.push_back("unload " + std::to_string(slot));
        slots[slot].reset();
    }
    VstEffectSeam* GetEffect(int slot) override { return slots[slot].get(); }
    bool ChainEnabled() const override { return chain; }
    void SetChainEnabled(bool on) override { chain = on; }

    std::unique_ptr<FakeEffect> slots[4];
    std::vector<std::string> log;
    bool chain = false;
    bool chainOffWhileChanging = true;
};

FakeEffect& Effect(FakeHost& host, int slot)
{
    return *host.slots[slot];
}

TEST(EngineSettings, EffectsFollowTheSettingsKeepingWhatIsLoadedAndReportingFailures)
{
    TestSettings settings;
    settings.Open();
    TempDir dir;
    const wxString echo = dir.File("Echo.so"), chorus = dir.File("Chorus.so");
    std::ofstream(echo.ToStdString()) << "x";
    std::ofstream(chorus.ToStdString()) << "x";
    g_orgConfig->SetVstFile(0, echo);
    g_orgConfig->SetVstFile(1, dir.File("Missing.so"));
    g_orgConfig->SetVstFile(2, chorus);
    g_orgConfig->SetVstParameter("Echo", 0, 0.0f);
    g_orgConfig->SetVstParameter("Echo", 1, 1.0f);
    FakeHost host;
    OrgSound sound; // loads the effects
    EXPECT_EQ(host.log, (std::vector<std::string>{"load 0 Echo.so", "load 1 Missing.so", "load 2 Chorus.so"}));
    EXPECT_TRUE(host.chainOffWhileChanging);
    EXPECT_TRUE(host.chain);
    ASSERT_EQ(TestPrompt().asked.size(), 1u);
    EXPECT_EQ(TestPrompt().asked[0].message, "1. VST effect loading error: no such plug-in");
    EXPECT_EQ(TestPrompt().asked[0].caption, "VST effect load");
    EXPECT_EQ(host.slots[1], nullptr);
    EXPECT_EQ(Effect(host, 0).values[0], 0.0f) << "0 and 1 are applied";
    EXPECT_EQ(Effect(host, 0).values[1], 1.0f);
    EXPECT_EQ(Effect(host, 0).values[2], 0.5f) << "nothing saved: as the plug-in has it";

    // Unchanged slots keep their plug-ins and get the saved values again; an
    // emptied slot is unloaded; values outside 0..1 are not applied.
    Effect(host, 0).values[0] = 0.75f;
    g_orgConfig->SetVstFile(2, wxString());
    settings.Store().Write("VST/Echo/param2", 1.5);
    host.log.clear();
    sound.LoadVstEffects();
    EXPECT_EQ(host.log, (std::vector<std::string>{"load 1 Missing.so", "unload 2"}));
    EXPECT_EQ(Effect(host, 0).values[0], 0.0f);
    EXPECT_EQ(Effect(host, 0).values[2], 0.5f);

    // Saving stores every slot's file and the loaded plug-in's values.
    Effect(host, 0).values[2] = 0.25f;
    sound.SaveVstParameters();
    EXPECT_EQ(g_orgConfig->GetVstFile(0), echo);
    EXPECT_EQ(g_orgConfig->GetVstFile(1), "");
    EXPECT_FLOAT_EQ(g_orgConfig->GetVstParameter("Echo", 2), 0.25f);
}

TEST(EngineSettings, TheSiblingFolderOfA64BitReverbIsPreferredWhenItHasTheFile)
{
    TestSettings settings;
    settings.Open();
    TempDir dir;
    wxFileName::Mkdir(dir.File("Freeverb3_x64"));
    wxFileName::Mkdir(dir.File("Freeverb3"));
    const wxString configured = dir.File("Freeverb3_x64/Room.so");
    std::ofstream(configured.ToStdString()) << "x";
    g_orgConfig->SetVstFile(0, configured);
    FakeHost host;
    {
        OrgSound sound;
        EXPECT_EQ(Effect(host, 0).Path(), configured) << "no sibling file";
    }
    const wxString sibling = dir.File("Freeverb3/Room.so");
    std::ofstream(sibling.ToStdString()) << "x";
    OrgSound sound;
    EXPECT_EQ(Effect(host, 0).Path(), sibling);
}

} // namespace
