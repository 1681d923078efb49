#pragma once
// The sound engine: the one object where everything that sounds comes
// together. It owns the voice pool with the thirteen windchest-group lists and
// their locks, the output ports, the option flags copied from the settings and
// the engine's copies of the MIDI routing. One instance lives from start-up to
// exit, reached through `theSound`.
//
// Locks: the MIDI lock (taken by every caller of PlayPipe) comes first, then a
// group lock, then `poolLock`; PlayPipe never holds a group lock and
// `poolLock` together. Flags, counters, peaks and list heads are shared with
// the audio threads without a lock, hence atomic (relaxed unless noted).
#include "sound/PipeVoice.h"
#include "sound/ProcessorPool.h"
#include "sound/ReverbModel.h"
#include "sound/TremulantModulation.h"

#include <wx/string.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>

class wxEvtHandler;

// An output back end's own object (an RtAudio stream or a JACK client).
class SoundBackendObject {
public:
    virtual ~SoundBackendObject() = default;
};

struct SoundBackend {
    int32_t kind = 0; // 0 none, 1 RtAudio, 2 the program's own back end
    std::unique_ptr<SoundBackendObject> object;
};

struct AudioDeviceRef {
    int32_t index = 0; // within its API, or the position in the own back end's list
    int32_t api = -1;  // RtAudio API number; -1 the own back end
};

struct SoundPort {
    static constexpr uint8_t Active = 1;     // back end open, callbacks render
    static constexpr uint8_t InCallback = 2; // the audio callback renders this port

    int32_t index = 0;
    std::atomic<uint8_t> flags{0};
    uint8_t overruns = 0;
    int32_t pendingSamples = 0;
    float carryFrames[3][2] = {};
    int32_t fineTunePhase = 0;
    // The renderer's state of this port, kept between its blocks: the
    // tremulant oscillators, the treble filter's rings (-1: not started) and
    // the internal reverb.
    TremulantState tremulants[MaxPortTremulants];
    float trebleRing[2][128] = {};
    int32_t trebleIndex = -1;
    ReverbModel reverb;

    // Puts the renderer's state back to that of a freshly opened port: no
    // carried frames, the fine-tune phase at 1024, tremulants at rest, the
    // treble filter starting from silence. The reverb keeps its settings.
    void ResetRenderState();
};

// What the engine asks of the parts that open devices, MIDI and plug-ins.
// Until those are built the defaults do nothing; tests install their own.
class SoundDevicesSeam {
public:
    virtual ~SoundDevicesSeam() = default;
    // Lists the output devices into `devices` and `defaultDevice`; may throw
    // RtAudioError.
    virtual void EnumAudioDevices(class OrgSound&) {}
    // Opens the MIDI inputs and outputs named in the settings; may throw.
    virtual void OpenMidiPorts(class OrgSound&) {}
    virtual void CloseAllSounds(class OrgSound&) {}
    virtual void LoadVstEffects(class OrgSound&) {}
};
SoundDevicesSeam* GetSoundDevicesSeam();
void SetSoundDevicesSeam(SoundDevicesSeam* devices);

class OrgSound {
public:
    static constexpr int VoiceCount = 16384;
    static constexpr int GroupCount = 13;
    static constexpr int PortCount = 4;

    OrgSound();
    ~OrgSound();
    OrgSound(const OrgSound&) = delete;
    OrgSound& operator=(const OrgSound&) = delete;

    // Pool discipline, under poolLock. Take answers null at voiceLimit; the
    // voice comes back zeroed.
    PipeVoice* TakeVoice();
    void GiveBackVoice(PipeVoice* voice);
    // Empties the pool: every voice free, every group list empty.
    void ResetVoices();
    // Writes voiceLimit, clamped to 0..16384, and voiceFadeThreshold with it.
    void SetVoiceLimit(int32_t limit);

    // The organ clock in milliseconds since the engine was built.
    int32_t ClockMs() const;

    // Forwarders to the devices seam.
    void EnumAudioDevices();
    void CloseAllSounds();

    std::map<int32_t, wxString> dispositionMap;
    int64_t clockStart = 0;

    std::mutex poolLock;
    PipeVoice voices[VoiceCount];
    PipeVoice* freeVoices[VoiceCount];
    std::atomic<int32_t> voicesInUse{0};
    std::atomic<int32_t> voiceLimit{0};
    std::atomic<int32_t> voiceFadeThreshold{0};
    std::atomic<PipeVoice*> groupVoices[GroupCount];
    std::mutex groupLocks[GroupCount];

    std::atomic<int32_t> volume{0};
    std::atomic<int32_t> transpose{0};
    std::atomic<int32_t> openPorts{0};
    float mixRing[4096] = {};
    SoundPort ports[PortCount];
    std::map<wxString, AudioDeviceRef> devices;
    SoundBackend backends[PortCount];
    int32_t latency[PortCount] = {};
    std::atomic<int32_t> midiGroups[48];
    std::atomic<int32_t> manualMidiOut[6];

    std::atomic<bool> stereoEnabled{false};
    std::atomic<bool> scaleRelease{false};
    std::atomic<bool> releaseAmp{false};
    std::atomic<bool> multiThread{false};
    std::atomic<bool> wavStopRequest{false};
    std::atomic<bool> setzerSetArmed{false};
    std::atomic<bool> organSounding{false};
    std::atomic<bool> midiLearn{false};
    std::atomic<bool> midiLogActive{false};
    // Set by the MIDI handler while it posts to the log window; release/acquire
    // so that whoever waits for it to clear sees the handler's work done.
    std::atomic<bool> midiLogBusy{false};
    std::atomic<bool> internalReverb{false};
    std::FILE* wavFile = nullptr;
    int16_t levelFrames = 0;
    std::atomic<int16_t> peakVoices{0};
    std::atomic<float> peakLeft{0.0f};
    std::atomic<float> peakRight{0.0f};
    std::atomic<int32_t> mainPort{-1};
    std::atomic<wxEvtHandler*> midiLearnTarget{nullptr};
    std::atomic<wxEvtHandler*> midiLogTarget{nullptr};
    wxString defaultDevice;

    // Mixes the voices for the renderer in multithread mode; lives as long as
    // the engine, after every port has closed.
    std::unique_ptr<AudioProcessorPool> processorPool;
};

// The engine, or null before start-up and after exit.
extern OrgSound* theSound;

// The organ-wide fine tune in cents (-200..+200) and its 16.16 pitch step.
int32_t GetFineTuneCents();
void SetFineTuneCents(int32_t cents);
int32_t GetFineTunePitchDelta();

// The engine's routing words; 0 (and nothing stored) without an engine or for
// an index outside the tables. Functions 0..47; manual MIDI inputs 1..6.
int32_t MidiGroupWord(int function);
void SetMidiGroupWord(int function, int32_t word);
int32_t ManualMidiOutWord(int input);
void SetManualMidiOutWord(int input, int32_t word);
