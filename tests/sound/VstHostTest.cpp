// The effect host with our own test plug-ins: loading and its failures (also
// plug-ins that crash while loading), the answers to the plug-ins' questions,
// the chain stage of the ports and switching the plug-ins off and on.
#include "sound/VstHost.h"

#include "foundation/OrgConfig.h"
#include "sound/RenderBlock.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"
#include "RenderTestSupport.h"
#include "VstTestSupport.h"

#include <gtest/gtest.h>

#include <wx/filefn.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using vst_test::Lines;
using vst_test::OpeningCalls;
using vst_test::TestPlugin;
using vst_test::VariantPath;

// The expected texts of three load failures, compared word for word below.
const char* const NoEntry = "Main entry not found. Are you sure, this is a VST plugin???";
const char* const InitError = "Error initializing VST.";
const char* const LoadError = "Error loading VST file.";

// Slot 0 is filled first, so each failing load can be checked to leave it alone; the text file has
// a plug-in's name but no entry point.
TEST(VstHost, LoadingReportsEachFailureAndLeavesTheSlotEmpty)
{
    vst_test::UseProbe();
    TempDir dir;
    const std::string text = dir.File("notes.so");
    std::ofstream(text) << "not a plug-in\n";
    VstHost host;
    ASSERT_EQ(host.LoadEffect(0, VariantPath("gain")), "");
    VstPlugin* kept = host.GetEffect(0);

    struct Case {
        unsigned slot;
        std::string file;
        std::string error;
    };
    // Slot 4 fails on its index, so the slots run from 0 to 3. The other cases fail on a missing
    // file, a missing or broken entry point, or a crash, and each has its own text.
    const Case cases[] = {
        {4, VariantPath("gain"), "Hibás index: VstHost::LoadEffect(4)"},
        {1, text, NoEntry},
        {1, dir.File("missing.so"), "File not found: " + dir.File("missing.so")},
        {1, VariantPath("no_entry"), NoEntry},
        {1, VariantPath("wrong_magic"), InitError},
        {1, VariantPath("null_effect"), InitError},
        {1, VariantPath("crash_entry"), InitError},
        {1, VariantPath("crash_load"), LoadError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(host.LoadEffect(c.slot, c.file), wxString::FromUTF8(c.error));
        // After every failure, slots 1 to 3 must be empty and the unloading flag must be cleared.
        for (unsigned slot = 1; slot < 4; ++slot)
            EXPECT_EQ(host.GetEffect(slot), nullptr);
        EXPECT_EQ(host.GetEffect(0), kept) << "other slots stay as they were";
        EXPECT_FALSE(host.unloading);
    }
    EXPECT_EQ(host.GetEffect(4), nullptr);
    // An index beyond the slots is ignored.
    host.UnloadEffect(7); // nothing to do, and no harm
    EXPECT_EQ(host.GetEffect(0), kept);
}

// SetProbePath is called on VstHost itself rather than on one host, and every other test here
// starts with vst_test::UseProbe().
TEST(VstHost, WithoutTheProbeProgramNothingIsLoaded)
{
    // A plug-in that ends its process while loading must never be loaded
    // unchecked: no probe beside the test program, or one that is not there.
    TempDir dir;
    TestPlugin gain(VariantPath("gain"));
    // An empty probe path and a path to a file never created both count as a missing probe.
    for (const std::string& probe : {std::string(), dir.File("pelmora-vst-probe")}) {
        SCOPED_TRACE("probe '" + probe + "'");
        VstHost::SetProbePath(probe);
        VstHost host;
        for (const char* variant : {"gain", "crash_load"}) {
            EXPECT_EQ(host.LoadEffect(1, VariantPath(variant)),
                      "VST probe missing - plug-in not loaded.");
            EXPECT_EQ(host.GetEffect(1), nullptr);
        }
    }
    EXPECT_TRUE(gain.Log().empty()) << "its entry point never ran";
}

// Loading into slot 2 logs the host questions asked from the entry point, then the calls of
// OpeningCalls. Loading another plug-in into the same slot first closes the old one with effect
// opcode 1.
TEST(VstHost, APluginOpensWithTheEngineRateAndBlockAndIsClosedBeforeTheNextOne)
{
    vst_test::UseProbe();
    TestPlugin gain(VariantPath("gain"));
    VstHost host;
    ASSERT_EQ(host.LoadEffect(2, VariantPath("gain")), "");
    // Log lines read 'host <opcode> -> <answer>'. The next test asks the same opcodes by name: 1
    // gets the version 2400, 33 the product string, 32 the four-letter vendor string and 34 the
    // vendor version.
    std::vector<std::string> expected = {"host 1 -> 2400", "host 33 -> 1 'Pelmora VST host'",
                                         "host 32 -> 1 'Pelm'", "host 34 -> 1"};
    for (const std::string& call : OpeningCalls())
        expected.push_back(call);
    EXPECT_EQ(gain.Log(), expected) << "asked from the entry point, then opened";
    EXPECT_EQ(host.GetEffect(2)->path, VariantPath("gain"));
    EXPECT_EQ(host.GetEffect(2)->ParameterCount(), 3);

    gain.ClearLog();
    ASSERT_EQ(host.LoadEffect(2, VariantPath("main_only")), "") << "an entry point named main";
    EXPECT_EQ(gain.Log(), (std::vector<std::string>{"effect 1 0 0 0"})) << "the old one closed first";
    // The main_only plug-in's own log, read through a second TestPlugin, shows UnloadEffect
    // closing it the same way.
    TestPlugin old(VariantPath("main_only"));
    host.UnloadEffect(2);
    EXPECT_EQ(old.Log(), (std::vector<std::string>{"effect 1 0 0 0"}));
    EXPECT_EQ(host.GetEffect(2), nullptr);
}

TEST(VstHost, AnswersThePluginsQuestions)
{
    vst_test::UseProbe();
    TestPlugin gain(VariantPath("gain"));
    VstHost host;
    ASSERT_EQ(host.LoadEffect(1, VariantPath("gain")), "");

    char text[64];
    // The buffer is filled with 'x' first, so any byte written past the terminating zero would
    // show.
    std::memset(text, 'x', sizeof(text));
    EXPECT_EQ(gain.Ask(audioMasterGetProductString, text), 1);
    EXPECT_STREQ(text, "Pelmora VST host");
    EXPECT_EQ(text[17], 'x') << "17 bytes with the zero";
    std::memset(text, 'x', sizeof(text));
    EXPECT_EQ(gain.Ask(audioMasterGetVendorString, text), 1);
    EXPECT_EQ(std::strlen(text), 4u);
    // Four characters and the zero fill bytes 0 to 4, leaving byte 5 untouched.
    EXPECT_EQ(text[5], 'x');
    EXPECT_EQ(gain.Ask(audioMasterVersion), 2400);
    EXPECT_EQ(gain.Ask(audioMasterGetVendorVersion), 1);
    for (const char* can : {"sizeWindow", "sendVstEvents", "receiveVstEvents"}) {
        std::strcpy(text, can);
        EXPECT_EQ(gain.Ask(audioMasterCanDo, text), 1) << can;
    }
    // canDo names are matched whole: a longer name and an empty one are both refused.
    for (const char* cannot : {"sizeWindowX", ""}) {
        std::strcpy(text, cannot);
        EXPECT_EQ(gain.Ask(audioMasterCanDo, text), 0) << cannot;
    }
    // Opcodes the host does not handle are answered with 0.
    for (int opcode : {0, 7, 38})
        EXPECT_EQ(gain.Ask(opcode), 0) << opcode;
    // A null pointer where a text belongs is answered, not followed.
    for (int opcode : {audioMasterGetVendorString, audioMasterGetProductString, audioMasterCanDo})
        EXPECT_EQ(VstHost::HostCallback(host.GetEffect(1)->effect, opcode, 0, 0, nullptr, 0.0f), 0);

    gain.ClearLog();
    // Asking for the rate or the block size first tells the plug-in the value through effect
    // opcodes 10 and 11, as the log order shows.
    EXPECT_EQ(gain.Ask(audioMasterGetSampleRate), 44100);
    EXPECT_EQ(gain.Ask(audioMasterGetBlockSize), 1024);
    EXPECT_EQ(gain.Log(), (std::vector<std::string>{"effect 10 0 0 44100", "host 16 -> 44100",
                                                    "effect 11 0 1024 0", "host 17 -> 1024"}))
        << "told the value before it is answered";

    // An AEffect loaded in no slot gets 0, even for the version that a loaded plug-in is told is
    // 2400.
    AEffect stranger{};
    EXPECT_EQ(VstHost::HostCallback(&stranger, audioMasterVersion, 0, 0, nullptr, 0.0f), 0)
        << "an effect in no slot";
}

// The ask_rate plug-in asks for the rate from inside the host's effect 10 call. The host answers
// with the rate it is setting instead of calling effect 10 again, so the log holds one effect 10
// followed by two host 16 answers.
TEST(VstHost, APluginAskingForTheRateWhileBeingToldItIsAnsweredWithoutAnotherCall)
{
    vst_test::UseProbe();
    TestPlugin asking(VariantPath("ask_rate"));
    VstHost host;
    ASSERT_EQ(host.LoadEffect(0, VariantPath("ask_rate")), "");
    const std::vector<std::string> log = asking.Log();
    // The same nesting must appear somewhere in the loading log, which std::search finds.
    const std::vector<std::string> around = {"effect 10 0 0 44100", "host 16 -> 44100", "effect 11 0 11025 0"};
    EXPECT_NE(std::search(log.begin(), log.end(), around.begin(), around.end()), log.end());
    asking.ClearLog();
    EXPECT_EQ(asking.Ask(audioMasterGetSampleRate), 44100);
    EXPECT_EQ(asking.Log(), (std::vector<std::string>{"effect 10 0 0 44100", "host 16 -> 44100",
                                                      "host 16 -> 44100"}));
}

// Two channels of zeroed input and output, one vector per channel, handed to ProcessPort as arrays
// of channel pointers.
struct Block {
    std::vector<float> in[2], out[2];
    explicit Block(int frames)
    {
        for (auto* buffers : {in, out})
            for (int c = 0; c < 2; ++c)
                buffers[c].assign(static_cast<size_t>(frames), 0.0f);
    }
    // Runs the whole block through the port; the result is false whenever the port passes dry.
    bool Process(VstHost& host, int port)
    {
        float* inputs[2] = {in[0].data(), in[1].data()};
        float* outputs[2] = {out[0].data(), out[1].data()};
        return host.ProcessPort(port, inputs, outputs, static_cast<int>(in[0].size()));
    }
};

// Only port 2, the port of slot 2, runs the plug-in, and it stays off until chainEnabled is set.
TEST(VstHost, OnlyThePortOfTheSlotIsProcessedWithThePluginsDelayAndGain)
{
    vst_test::UseProbe();
    TestPlugin gain(VariantPath("gain"));
    VstHost host;
    ASSERT_EQ(host.LoadEffect(2, VariantPath("gain")), "");
    Block block(1024);
    EXPECT_FALSE(block.Process(host, 2)) << "the chain is off until enabled";
    host.chainEnabled = true;
    // An impulse at frame 1000 comes out 64 frames later: frame 1064 lies in the next block at
    // frame 40, at half strength.
    block.in[0][1000] = block.in[1][1000] = 1.0f;
    for (int port : {0, 1, 3, -1, 4})
        EXPECT_FALSE(block.Process(host, port)) << port;
    ASSERT_TRUE(block.Process(host, 2));
    block.in[0][1000] = block.in[1][1000] = 0.0f;
    ASSERT_TRUE(block.Process(host, 2));
    for (int c = 0; c < 2; ++c) {
        EXPECT_FLOAT_EQ(block.out[c][40], 0.5f) << "64 frames later at the default gain";
        EXPECT_FLOAT_EQ(block.out[c][39] + block.out[c][41], 0.0f);
    }
    Block longer(1025);
    // 1025 frames exceed the 1024-frame block size the plug-in was given.
    EXPECT_FALSE(longer.Process(host, 2)) << "more than the block size passes dry";

    host.chainEnabled = false;
    EXPECT_FALSE(block.Process(host, 2));
    host.chainEnabled = true;
    // Putting a plug-in without the replacing process call into slot 2 leaves inChain at 0.
    ASSERT_EQ(host.LoadEffect(2, VariantPath("no_replacing")), "");
    EXPECT_FALSE(block.Process(host, 2)) << "a plug-in that cannot replace is not called";
    EXPECT_EQ(host.inChain, 0);
}

// A plug-in with four outputs still processes port 0, with output buffers sized to its own channel
// count. The impulse at frame 0 shows at frame 64 at half strength, as with the gain plug-in.
TEST(VstHost, APluginWithMoreOutputsGetsTablesOfItsOwnSize)
{
    vst_test::UseProbe();
    VstHost host;
    ASSERT_EQ(host.LoadEffect(0, VariantPath("four_outputs")), "");
    host.chainEnabled = true;
    Block block(1024);
    block.in[0][0] = 1.0f;
    ASSERT_TRUE(block.Process(host, 0));
    ASSERT_TRUE(block.Process(host, 0));
    EXPECT_FLOAT_EQ(block.out[0][64], 0.5f);
}

// A copy of the gain plug-in under another name gives two distinct modules that log to one file
// named by PELMORA_TEST_EFFECT_LOG. Removing the file after loading keeps only the calls made by
// ResetEffects.
TEST(VstHost, ResettingSwitchesEveryPluginOffBeforeAnyIsOnAgain)
{
    vst_test::UseProbe();
    TempDir dir;
    const std::string other = dir.File("other.so");
    ASSERT_TRUE(wxCopyFile(VariantPath("gain"), other));
    const std::string shared = dir.File("calls.log");
    setenv("PELMORA_TEST_EFFECT_LOG", shared.c_str(), 1);
    VstHost host;
    ASSERT_EQ(host.LoadEffect(0, VariantPath("gain")), "");
    ASSERT_EQ(host.LoadEffect(3, other), "");
    std::remove(shared.c_str());
    host.ResetEffects();
    unsetenv("PELMORA_TEST_EFFECT_LOG");
    std::ifstream in(shared);
    const std::string calls((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Opcode 12 with value 0 reaches both plug-ins before either gets it with value 1.
    EXPECT_EQ(Lines(calls), (std::vector<std::string>{"test_gain.so effect 12 0 0 0", "other.so effect 12 0 0 0",
                                                      "test_gain.so effect 12 0 1 0", "other.so effect 12 0 1 0"}));
    EXPECT_FALSE(host.unloading);
}

// Uses the engine's own g_vstHost: setting parameter 0 of the gain plug-in to 0 silences port 0,
// and disabling the chain brings the voice back.
TEST(VstHost, TheRendererRunsThePortsPluginBeforeItsOutput)
{
    vst_test::UseProbe();
    render_test::Organ o;
    auto block = render_test::MakeBlock(1);
    o.Play(*block);
    std::vector<float> output(2 * 1024);
    // Renders one 1024-frame block of port 0 and returns its largest absolute sample.
    auto peak = [&] {
        RenderBlock(output.data(), 1024, o.sound->ports[0]);
        float most = 0.0f;
        for (float v : output)
            most = std::max(most, std::fabs(v));
        return most;
    };
    ASSERT_GT(peak(), 0.0f) << "without a plug-in the voice sounds";
    ASSERT_NE(g_vstHost, nullptr);
    ASSERT_EQ(g_vstHost->LoadEffect(0, VariantPath("gain")), "");
    g_vstHost->GetEffect(0)->SetParameter(0, 0.0f);
    g_vstHost->chainEnabled = true;
    EXPECT_EQ(peak(), 0.0f) << "the plug-in turned it down";
    g_vstHost->chainEnabled = false;
    EXPECT_GT(peak(), 0.0f);
}

// An instrument (no audio input) and a gate keyed by a side-chain input would
// each put silence in place of the organ: the slot refuses them, saying which
// and why, and the port sounds on without them.
TEST(VstHost, APluginWhoseChannelsDoNotFitThePortIsRefusedAndTheOrganSoundsOn)
{
    vst_test::UseProbe();
    const struct {
        const char* variant;
        const char* why;
    } cases[] = {
        {"instrument", "test_instrument.so takes no audio input: it is an instrument, not an effect, and "
                       "cannot process the organ's sound."},
        {"side_chain", "test_side_chain.so needs 3 audio inputs (a side-chain beside the stereo pair); an "
                       "effect slot gives it only the organ's two channels."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variant);
        render_test::Organ o;
        auto block = render_test::MakeBlock(1);
        o.Play(*block);
        // Clearing the prompt record first means the single entry checked below comes from this
        // load.
        TestPrompt().asked.clear();
        g_orgConfig->SetVstFile(0, VariantPath(c.variant));
        o.sound->LoadVstEffects();
        ASSERT_EQ(TestPrompt().asked.size(), 1u);
        // Slot 0 is reported as '1.', so slots are numbered from one in the message.
        EXPECT_EQ(TestPrompt().asked[0].message, wxString("1. VST effect loading error: ") + c.why +
                                                     "\nThe slot has been emptied.");
        EXPECT_EQ(TestPrompt().asked[0].caption, "VST effect load");
        EXPECT_EQ(g_vstHost->GetEffect(0), nullptr) << "the slot stays empty";
        // Because the configured file is cleared too, the next LoadVstEffects finds nothing to
        // load and raises no second prompt.
        EXPECT_EQ(g_orgConfig->GetVstFile(0), "") << "and so does its setting";
        // Refusing a plug-in leaves the chain switched on.
        EXPECT_TRUE(g_vstHost->chainEnabled);
        // The next start finds the slot empty and says nothing more.
        o.sound->LoadVstEffects();
        EXPECT_EQ(TestPrompt().asked.size(), 1u);
        std::vector<float> output(2 * 1024);
        float loudest = 0.0f;
        // Two blocks are rendered, and the loudest sample across both is kept.
        for (int b = 0; b < 2; ++b) {
            RenderBlock(output.data(), 1024, o.sound->ports[0]);
            for (float v : output)
                loudest = std::max(loudest, std::fabs(v));
        }
        EXPECT_GT(loudest, 0.0f) << "the organ still sounds";
    }
}

} // namespace
