/*
 * Tests the OrgSound engine object's construction, destruction and the free functions that reach
 * it through theSound, all against fake audio and fake MIDI ports. DeviceLog puts one fake JACK
 * device in place and records every MIDI message sent as a line of decimal bytes. Whenever the
 * MIDI manager's suspend count has risen since the last look, it inserts a "suspend" entry first.
 * Each test builds its DeviceLog before the OrgSound, so the fakes are in place when the engine
 * lists devices in its constructor.
 */
#include "sound/OrgSound.h"

#include "combination/OrgCombinationHooks.h"
#include "foundation/OrgConfig.h"
#include "midi/OrgMidi.h"
#include "model/OrgControlHooks.h"
#include "support/FakeMidiPorts.h"
#include "support/TestSettings.h"
#include "FakeAudioOutput.h"

#include <gtest/gtest.h>

#include <rtaudio/RtAudio.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Records what the engine sends to the MIDI outputs, in order: each
// suspension of the (real) MIDI manager's input shows as "suspend" before the
// next entry.
class DeviceLog {
public:
    DeviceLog()
    {
        audio.apis[RtAudio::UNIX_JACK] = {FakeDevice{"first"}};
        // Starts from the current count, so suspensions made before this log existed are never
        // reported.
        suspensions = midi.midi->SuspendCount();
        // Each send becomes one entry: bytes 0xB0, 123, 0 are logged as "176 123 0".
        midi.ports.onSend = [this](const FakeMidiPorts::Sent& sent) {
            std::string text;
            for (uint8_t byte : sent.bytes)
                text += (text.empty() ? "" : " ") + std::to_string(byte);
            Add(text);
        };
    }

    void Add(const std::string& entry)
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Pending suspensions are logged ahead of the new entry, so the log keeps the order in
        // which they happened. The mutex is needed because a second thread adds entries in the
        // destruction test.
        NoteSuspensions();
        log.push_back(entry);
    }
    std::vector<std::string> Log()
    {
        std::lock_guard<std::mutex> lock(mutex);
        NoteSuspensions();
        return log;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(mutex);
        NoteSuspensions();
        log.clear();
    }

    // Makes creating the PulseAudio system fail, so listing hits an error after JACK's devices are
    // already listed.
    void FailEnum() { audio.failCreate = RtAudio::LINUX_PULSE; }
    FakeAudio audio;

private:
    void NoteSuspensions()
    {
        // Appends one "suspend" for each step the count has risen; the count is only compared, so
        // a falling count adds nothing.
        for (; suspensions < midi.midi->SuspendCount(); ++suspensions)
            log.push_back("suspend");
    }

    std::mutex mutex;
    std::vector<std::string> log;
    unsigned suspensions = 0;

public:
    FakeMidiOutput midi;
};

TEST(OrgSoundObject, StartsEmptyWithOnlyTheReverbFlagFromTheSettings)
{
    // Runs once with echo on and once with it off, to show that internalReverb follows the
    // setting.
    for (bool echo : {true, false}) {
        TestSettings settings;
        settings.Open();
        g_orgConfig->SetEchoUse(echo);
        DeviceLog devices;
        auto sound = std::make_unique<OrgSound>();
        EXPECT_EQ(theSound, sound.get());
        EXPECT_EQ(sound->voicesInUse, 0);
        EXPECT_EQ(sound->voiceLimit, 0) << "no voice before the sound opens";
        EXPECT_EQ(sound->voiceFadeThreshold, 0);
        EXPECT_EQ(sound->volume, 0);
        EXPECT_EQ(sound->transpose, 0);
        EXPECT_EQ(sound->openPorts, 0);
        EXPECT_EQ(sound->mainPort, -1);
        for (const auto* flag : {&sound->stereoEnabled, &sound->scaleRelease, &sound->releaseAmp,
                                 &sound->multiThread, &sound->wavStopRequest,
                                 &sound->setzerSetArmed, &sound->organSounding, &sound->midiLearn,
                                 &sound->midiLogActive, &sound->midiLogBusy})
            EXPECT_FALSE(*flag);
        EXPECT_EQ(sound->internalReverb, echo);
        // No voice exists before the sound opens, so there is nothing to hand out.
        EXPECT_EQ(sound->TakeVoice(), nullptr);
        EXPECT_EQ(devices.Log(), std::vector<std::string>{})
            << "building the engine sends no MIDI and suspends no input";
        // Devices are named by their system and their name, so the fake JACK device "first"
        // appears as "JACK: first".
        EXPECT_EQ(sound->devices.count("JACK: first"), 1u);
    }
}

TEST(OrgSoundObject, AnAudioErrorWhileListingDevicesDoesNotStopConstruction)
{
    DeviceLog devices;
    devices.FailEnum();
    testing::internal::CaptureStderr();
    OrgSound sound;
    const std::string printed = testing::internal::GetCapturedStderr();
    // The error is printed to stderr; it is not thrown out of the constructor.
    EXPECT_NE(printed.find("no such audio system"), std::string::npos);
    EXPECT_EQ(devices.Log(), (std::vector<std::string>{"suspend"})) << "all sounds closed";
    // JACK's "first" was listed before PulseAudio failed, and it stays in the list.
    EXPECT_EQ(sound.devices.size(), 1u) << "what was listed before the error stays";
    EXPECT_TRUE(sound.internalReverb);
}

TEST(OrgSoundObject, DestructionWaitsForTheLogThenSilencesEveryChannel)
{
    DeviceLog devices;
    auto* sound = new OrgSound;
    // With the log active and busy, the destructor must wait until busy clears.
    sound->midiLogActive = true;
    sound->midiLogBusy = true;
    // Drops what construction logged, so only destruction's traffic is compared.
    devices.Clear();
    std::atomic<bool>& busy = sound->midiLogBusy;
    std::thread handler([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        devices.Add("log posted");
        // Busy is cleared only after "log posted" is added, so that entry must come before
        // anything the destructor sends.
        busy.store(false, std::memory_order_release);
    });
    delete sound;
    handler.join();
    std::vector<std::string> expected = {"log posted", "suspend"};
    // Controller 123 (All Notes Off) with value 0 is sent on each of the 16 channels, status 0xB0
    // through 0xBF.
    for (int status = 0xB0; status <= 0xBF; ++status)
        expected.push_back(std::to_string(status) + " 123 0");
    expected.push_back("suspend"); // closing the sound
    EXPECT_EQ(devices.Log(), expected);
    EXPECT_EQ(theSound, nullptr);
}

TEST(OrgSoundObject, SettersClampFineTuneAndVoiceLimit)
{
    struct Case {
        int32_t cents, stored;
    };
    // Fine tune is clamped to ±200 cents: 500 becomes 200, -300 becomes -200, and 17 and 0 are
    // kept.
    for (const Case& c : {Case{500, 200}, Case{-300, -200}, Case{17, 17}, Case{0, 0}}) {
        SetFineTuneCents(c.cents);
        EXPECT_EQ(GetFineTuneCents(), c.stored);
        EXPECT_EQ(GetFineTunePitchDelta(), CentsToPitchDelta(c.stored));
    }
    OrgSound sound;
    struct Limit {
        int32_t asked, limit, threshold;
    };
    // The limit is clamped to 0..16384 and the fade threshold is three quarters of it: 400 gives
    // 300, 99999 gives 16384 and 12288, and -5 gives 0 and 0.
    for (const Limit& l : {Limit{400, 400, 300}, Limit{99999, 16384, 12288}, Limit{-5, 0, 0}}) {
        sound.SetVoiceLimit(l.asked);
        EXPECT_EQ(sound.voiceLimit, l.limit);
        EXPECT_EQ(sound.voiceFadeThreshold, l.threshold);
    }
}

TEST(OrgSoundObject, RoutingWordsAndSetzerModeAnswerThroughTheEngine)
{
    // With no engine, the getters answer 0 and the setters store nothing.
    EXPECT_EQ(MidiGroupWord(14), 0) << "no engine: 0";
    SetManualMidiOutWord(1, 5); // no engine: nothing stored, nothing breaks
    OrgSound sound;
    // The word is 0x0B90; the command channel, 11, is read from its high byte.
    SetMidiGroupWord(14, 0x0B00 | 0x90);
    EXPECT_EQ(GetCommandChannel(), 11);
    SetManualMidiOutWord(6, 0x0230);
    EXPECT_EQ(ManualMidiOutWord(6), 0x0230);
    EXPECT_EQ(ManualMidiOutWord(7), 0);
    EXPECT_EQ(MidiGroupWord(48), 0);
    // Setzer set mode, as reported through the combination hooks, follows the engine's
    // setzerSetArmed flag.
    EXPECT_FALSE(CombinationHooks().isSetzerSet());
    sound.setzerSetArmed = true;
    EXPECT_TRUE(CombinationHooks().isSetzerSet());
}

} // namespace
