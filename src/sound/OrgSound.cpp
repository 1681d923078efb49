#include "sound/OrgSound.h"

#include "combination/OrgCombinationHooks.h"
#include "foundation/OrgClock.h"
#include "foundation/OrgConfig.h"
#include "platform/OrgGlobals.h"
#include "foundation/MidiCriticalSection.h"
#include "foundation/MidiOutput.h"
#include "model/OrgControlHooks.h"
#include "model/OrgManual.h"
#include "model/OrgModel.h"
#include "model/OrgStop.h"
#include "sound/PipeSample.h"
#include "sound/RenderBlock.h"
#include "sound/VstHost.h"
#include "sound/WavRecording.h"

#include <rtaudio/RtAudio.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

OrgSound* theSound = nullptr;

namespace {

// Read by every port's renderer each block; a lone value each.
std::atomic<int32_t> fineTuneCents_{0};
std::atomic<int32_t> fineTunePitchDelta_{0};

const OrgResetHook hook([] {
    theSound = nullptr;
    fineTuneCents_ = 0;
    fineTunePitchDelta_ = 0;
});

} // namespace

SoundPort::SoundPort() : scratch(NewRenderScratch()) {}

OrgSound::OrgSound()
{
    // Listing outputs and opening MIDI must never start a JACK server of
    // their own; a user who wants that says so in the environment.
    setenv("JACK_NO_START_SERVER", "1", 0);
    clockStart = GetClock().NowMs();
    for (auto& head : groupVoices)
        head.store(nullptr, std::memory_order_relaxed);
    for (auto& word : midiGroups)
        word.store(0, std::memory_order_relaxed);
    for (auto& word : manualMidiOut)
        word.store(0, std::memory_order_relaxed);
    std::memset(static_cast<void*>(voices), 0, sizeof(voices));
    for (int i = 0; i < VoiceCount; ++i)
        freeVoices[i] = &voices[i];
    for (int p = 0; p < PortCount; ++p) {
        ports[p].index = p;
        ports[p].ResetRenderState();
    }
    for (int i = 0; i < 6; ++i) {
        manualKeyLow[i].store(0, std::memory_order_relaxed);
        manualKeyHigh[i].store(127, std::memory_order_relaxed);
    }

    theSound = this;
    if (g_orgConfig)
        CopyRealTimeSettings(*g_orgConfig);
    OrgConfig::SetChangeListener([](const OrgConfig& config) {
        if (theSound && &config == g_orgConfig)
            theSound->CopyRealTimeSettings(config);
    });
    // The control model asks the engine for the command channel and the Setzer
    // SET mode through its hooks.
    ControlHooks().commandChannel = [] {
        return theSound ? (MidiGroupWord(14) >> 8) & 15 : 0;
    };
    CombinationHooks().isSetzerSet = [] {
        return theSound && theSound->setzerSetArmed.load(std::memory_order_relaxed);
    };
    CombinationHooks().setInputValue = [](int input, int value, bool post) {
        SetAnalogInputValue(input, value, post);
    };

    processorPool = std::make_unique<AudioProcessorPool>();
    // The MIDI ports are the MIDI manager's (StartMidi), opened before the
    // engine is built.
    try {
        EnumAudioDevices();
    } catch (const RtAudioError& error) {
        error.printMessage();
        CloseAllSounds();
    }
    internalReverb = g_orgConfig ? g_orgConfig->GetEchoUse() : true;
    // The one host lives until the process ends; a later engine reuses it.
    if (!g_vstHost)
        new VstHost;
    LoadVstEffects();
}

OrgSound::~OrgSound()
{
    midiLogActive = false;
    while (midiLogBusy.load(std::memory_order_acquire))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    SuspendMidiInput();
    for (int channel = 0; channel < 16; ++channel)
        SendShortNow(static_cast<uint8_t>(0xB0 + channel), 123, 0);
    CloseAllSounds();
    // With the ports stopped, every plug-in is closed and its library freed
    // now: one whose library runs threads of its own would otherwise see its
    // statics torn down under them when the process ends. A later engine
    // loads them again from the settings.
    if (g_vstHost)
        g_vstHost->UnloadAll();
    OrgConfig::SetChangeListener(nullptr);
    theSound = nullptr;
    ControlHooks().commandChannel = nullptr;
    CombinationHooks().isSetzerSet = nullptr;
    CombinationHooks().setInputValue = nullptr;
    for (auto& backend : backends) {
        backend.object.reset();
        backend.kind = 0;
        backend.standIn = false;
    }
    processorPool.reset();
}

PipeVoice* OrgSound::TakeVoice()
{
    PipeVoice* voice = nullptr;
    {
        std::lock_guard<std::mutex> lock(poolLock);
        const int32_t used = voicesInUse.load(std::memory_order_relaxed);
        if (used >= voiceLimit.load(std::memory_order_relaxed) || used >= VoiceCount)
            return nullptr;
        voice = freeVoices[used];
        voicesInUse.store(used + 1, std::memory_order_relaxed);
    }
    // No other thread can see a voice that is out of the pool and not linked.
    std::memset(static_cast<void*>(voice), 0, sizeof(PipeVoice));
    return voice;
}

void OrgSound::GiveBackVoice(PipeVoice* voice)
{
    // Shared with the device threads' renderers and PlayPipe on the MIDI
    // input thread: only pointers and counters move under it.
    std::lock_guard<std::mutex> lock(poolLock);
    const int32_t used = voicesInUse.load(std::memory_order_relaxed) - 1;
    if (used < 0)
        return;
    voicesInUse.store(used, std::memory_order_relaxed);
    freeVoices[used] = voice;
}

void OrgSound::ResetVoices()
{
    // The key path writes the sounding counters under the MIDI lock and the
    // voice slots under their group's lock, and takes them in that order;
    // the renderers take the group locks in group order, then the pool's.
    // Nothing here allocates or calls the toolkit while they are held.
    MidiLock midi;
    std::unique_lock<std::mutex> groups[GroupCount];
    for (int g = 0; g < GroupCount; ++g) {
        groups[g] = std::unique_lock<std::mutex>(groupLocks[g]);
        groupVoices[g].store(nullptr, std::memory_order_relaxed);
    }
    // Every voice goes back to the pool: a stop still pointing at one would
    // fade or cut it when its key is let go, the stop is cancelled or a
    // combination recalled, while another pipe owns it. The loaded organ's
    // stops forget them and count none of their pipes as sounding, so that
    // the next key down sounds again.
    if (OrgModel* organ = theOrganModel)
        for (const OrgManual& manual : organ->Manuals)
            for (const auto& stop : manual.stops)
                if (stop) {
                    std::fill(stop->voiceSlot.begin(), stop->voiceSlot.end(), nullptr);
                    std::fill(stop->soundingMark.begin(), stop->soundingMark.end(), int16_t{0});
                }
    std::lock_guard<std::mutex> lock(poolLock);
    voicesInUse.store(0, std::memory_order_relaxed);
    for (int i = 0; i < VoiceCount; ++i)
        freeVoices[i] = &voices[i];
}

void OrgSound::SoundHeldKeys()
{
    if (OrgModel* organ = theOrganModel)
        for (const OrgManual& manual : organ->Manuals)
            for (const auto& stop : manual.stops)
                if (stop)
                    stop->SoundHeldKeys();
}

void OrgSound::SetVoiceLimit(int32_t limit)
{
    limit = std::clamp<int32_t>(limit, 0, VoiceCount);
    std::lock_guard<std::mutex> lock(poolLock);
    voiceLimit.store(limit, std::memory_order_relaxed);
    voiceFadeThreshold.store(limit * 3 / 4, std::memory_order_relaxed);
}

void SoundPort::ResetRenderState()
{
    std::memset(carryFrames, 0, sizeof(carryFrames));
    fineTunePhase = 1024;
    for (auto& tremulant : tremulants)
        tremulant = TremulantState();
    std::memset(trebleRing, 0, sizeof(trebleRing));
    trebleIndex = -1;
    fadeLeft = -1;
    faded.store(false, std::memory_order_relaxed);
}

void OrgSound::CopyRealTimeSettings(const OrgConfig& config)
{
    // Only a new stored length replaces the engine's: the audio settings
    // preview a length in the engine alone, and another setting written
    // meanwhile (the volume) must not undo that preview.
    if (config.GetHFFLen() != copiedHffLen) {
        copiedHffLen = config.GetHFFLen();
        hffLen.store(copiedHffLen, std::memory_order_relaxed);
    }
    shortOctave.store(config.GetShortOctave(), std::memory_order_relaxed);
    // Manual inputs 1..6 are the MIDI functions 8..13.
    for (int i = 0; i < 6; ++i) {
        manualKeyLow[i].store(config.GetMidiMin(8 + i), std::memory_order_relaxed);
        manualKeyHigh[i].store(config.GetMidiMax(8 + i), std::memory_order_relaxed);
    }
}

int32_t OrgSound::ClockMs() const
{
    return static_cast<int32_t>(GetClock().NowMs() - clockStart);
}

int32_t GetFineTuneCents()
{
    return fineTuneCents_.load(std::memory_order_relaxed);
}

void SetFineTuneCents(int32_t cents)
{
    cents = std::clamp<int32_t>(cents, -200, 200);
    fineTuneCents_.store(cents, std::memory_order_relaxed);
    fineTunePitchDelta_.store(CentsToPitchDelta(cents), std::memory_order_relaxed);
}

int32_t GetFineTunePitchDelta()
{
    return fineTunePitchDelta_.load(std::memory_order_relaxed);
}

namespace {

// The engine's answers to the organ's controls, for the engine of the moment.
class EngineLink final : public OrgEngineLink {
public:
    int32_t MidiGroupWord(int function) override
    {
        if (!theSound || function < 0 || function >= 48)
            return 0;
        return theSound->midiGroups[function].load(std::memory_order_relaxed);
    }

    void SetMidiGroupWord(int function, int32_t word) override
    {
        if (theSound && function >= 0 && function < 48)
            theSound->midiGroups[function].store(word, std::memory_order_relaxed);
    }

    int32_t ManualMidiOutWord(int input) override
    {
        if (!theSound || input < 1 || input > 6)
            return 0;
        return theSound->manualMidiOut[input - 1].load(std::memory_order_relaxed);
    }

    void SetManualMidiOutWord(int input, int32_t word) override
    {
        if (theSound && input >= 1 && input <= 6)
            theSound->manualMidiOut[input - 1].store(word, std::memory_order_relaxed);
    }

    int ShortOctaveMode() override
    {
        return theSound ? theSound->shortOctave.load(std::memory_order_relaxed) : 0;
    }

    void RestartSound() override
    {
        if (theSound)
            theSound->RestartSound();
    }

    void SetAnalogInputValue(int input, int value, bool post) override
    {
        if (theSound)
            theSound->analogBits.SetInputValue(input, value, post);
    }

    int GetAnalogInputValue(int input) override
    {
        return theSound ? theSound->analogBits.GetInputValue(input) : 0;
    }

    void PlayPipe(PipeSample& sample, int velocity, int pipe, OrgStop& stop,
                  OrgManual& manual) override
    {
        sample.PlayPipe(velocity, pipe, stop, manual);
    }
};

EngineLink engineLink;

// Installed with the engine's code, before any engine can exist.
struct InstallEngineLink {
    InstallEngineLink() { SetOrgEngineLink(&engineLink); }
} installEngineLink;

} // namespace

wxString OrgSound::SendMidiHex(const wxString& text, bool checkOnly)
{
    return SendMidiHexText(text, checkOnly);
}
