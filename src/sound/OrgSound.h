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
#include "sound/OrgAnalogBits.h"
#include "model/OrgEngineLink.h"
#include "sound/PipeVoice.h"
#include "sound/ProcessorPool.h"
#include "sound/ReverbModel.h"
#include "sound/TremulantModulation.h"
#include "foundation/MidiText.h"
#include "foundation/OrgSpscRing.h"

#include <wx/string.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class wxEvtHandler;
class WavWriter;
class OutputLookout;
struct OutputListing;

// Why a recording ended early on the audio thread; told to the user later.
enum class WavProblem { None, WriteFailed, TooLarge };

// What closing the sound does with a running recording. A close that the
// sound reopens after with the same organ (a restart, a change to the organ
// made with the sound closed) keeps it going into the same file; any other
// close (the organ's, a load's, the program's end) finishes it.
enum class RecordingOnClose { End, Keep };

// What opening the ports does about a port that does not open: a box for
// each (a start, a restart the organist asked for), or none (the device
// check's own tries, which would say the same each second). Either way,
// when no port opened, a default output plays in their place; it is stored
// as port 0's device only when no device was chosen (a first start).
enum class PortFailures { Told, Quiet };

// An output back end's own object (an RtAudio stream or a JACK client).
class SoundBackendObject {
public:
    virtual ~SoundBackendObject() = default;
};

struct SoundBackend {
    int32_t kind = 0; // 0 none, 1 RtAudio, 2 the program's own back end
    std::unique_ptr<SoundBackendObject> object;
    // Playing on a default output only until a device the organist chose
    // opens again: that choice stays stored, and stays the goal.
    bool standIn = false;
};

struct AudioDeviceRef {
    int32_t index = 0; // within its API, or the position in the own back end's list
    int32_t api = -1;  // RtAudio API number; -1 the own back end
};

// The renderer's working buffers for one piece of a block (about 87 KB), made
// once per port record on the GUI thread, so that the audio thread keeps them
// neither on its stack nor allocates them.
struct RenderScratch;
struct RenderScratchDeleter {
    void operator()(RenderScratch* scratch) const;
};

// What a device thread hands to the GUI thread: the output levels word, or an
// overrun to be told to the user.
struct AudioNotice {
    enum Kind : uint8_t { Levels, Overrun };
    Kind kind = Levels;
    int32_t value = 0;
};

struct SoundPort {
    static constexpr uint8_t Active = 1;     // back end open, callbacks render
    static constexpr uint8_t InCallback = 2; // the audio callback renders this port

    // Makes the renderer's working buffers: on the thread that builds the
    // port record, never on the device thread.
    SoundPort();

    int32_t index = 0;
    // Bit `InCallback` is set with acquire and cleared with release: whoever
    // waits for it to clear sees the callback's work done.
    std::atomic<uint8_t> flags{0};
    std::atomic<uint8_t> overruns{0};
    // Calls of the device that rendered this port: a close waits for the
    // call after the last sounding one, by which the device has passed that
    // one on to whatever listens.
    std::atomic<uint32_t> renderedCalls{0};
    // The closing fade (OrgSound::fadingOut): frames of it left, -1 before it
    // starts (the device thread's own); set once it has reached silence.
    int32_t fadeLeft = -1;
    std::atomic<bool> faded{false};
    int32_t pendingSamples = 0; // under the engine's wavLock while recording
    float carryFrames[3][2] = {};
    int32_t fineTunePhase = 0;
    // The renderer's state of this port, kept between its blocks: the
    // tremulant oscillators, the treble filter's rings (-1: not started) and
    // the internal reverb.
    TremulantState tremulants[MaxPortTremulants];
    float trebleRing[2][128] = {};
    int32_t trebleIndex = -1;
    ReverbModel reverb;
    std::unique_ptr<RenderScratch, RenderScratchDeleter> scratch;
    // This port's device thread is the only writer, the GUI thread's drain
    // (DrainAudioNotices) the only reader.
    OrgSpscRing<AudioNotice> notices{64};

    // Puts the renderer's state back to that of a freshly opened port: no
    // carried frames, the fine-tune phase at 1024, tremulants at rest, the
    // treble filter starting from silence. The reverb keeps its settings.
    void ResetRenderState();
};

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
    // Starts again the pipes of every key still held on the loaded organ
    // (after a reset that the organist did not ask for).
    void SoundHeldKeys();
    // Writes voiceLimit, clamped to 0..16384, and voiceFadeThreshold with it.
    void SetVoiceLimit(int32_t limit);

    // The organ clock in milliseconds since the engine was built.
    int32_t ClockMs() const;

    // Output ports. EnumAudioDevices lists the JACK, PulseAudio and ALSA
    // outputs into `devices`, `defaultDevice` and `defaultDevices` (may throw
    // RtAudioError). OpenSound opens one port on a device (empty: the port's
    // configured one; true also when none is configured). OpenAllSounds lists
    // the devices afresh, resets the pool, copies the options and opens every
    // port, falling back to the default outputs (see PortFailures); true
    // when a port opened, and a recording kept through the close before
    // goes on. CloseAllSounds closes every port, finishing a recording or
    // keeping it as `recording` says (a stop asked for ends it either way).
    // RestartSound closes and reopens, keeping the organ sounding, a muted
    // organ muted and a recording going. A port reopened on the device it
    // was on keeps the connections it had (lastConnections).
    void EnumAudioDevices();
    // Makes `listing` the engine's device list (GUI thread).
    void TakeDevices(const OutputListing& listing);
    // Whether every port's configured device is listed (after re-listing when
    // `relist`); a name equal to a listed one but for characters outside
    // ASCII and letter case counts as listed. Ports without a device pass.
    bool AllDevicesPresent(bool relist);
    bool OpenSound(int port, const wxString& device);
    bool OpenAllSounds(PortFailures failures = PortFailures::Told);
    void CloseAllSounds(RecordingOnClose recording = RecordingOnClose::End);
    bool RestartSound(PortFailures failures = PortFailures::Told);
    // The ports that can play now: open, and not on a server that went away.
    int PlayingPorts();
    // Has each playing stream remember what it feeds now, so that one lost
    // with its server comes back connected as it was; answers the device of
    // the first port whose stream was lost, empty when none was.
    wxString FollowStreams();
    // Whether every open stream has run since it opened (one whose back end
    // does not count its cycles counts as run).
    bool StreamsHaveRun();
    // The device check, once a second while the program runs (GUI thread):
    // when a port's stream was lost (its JACK server went away, or it ran
    // no cycle for two seconds) the sound restarts, with the connections
    // it had, as soon as the device is listed, and the organist is told
    // once; the box holds nothing back, as the check goes on from the
    // timers while it stands. While the ports are open (not closed on
    // purpose) and a port's chosen device is not open (a restart found it
    // missing: its server was away; a default output may play in its
    // place), the check has the devices listed
    // afresh, on a thread of its own, and once a missing one is listed
    // restarts the sound quietly; nothing is listed while every chosen
    // device is open.
    void CheckLostSound();
    // The device check's part for chosen devices that are not open.
    void ReopenChosenOutputs();
    // Fades the whole sound of every port out (voices, reverb and plug-ins
    // alike) in the time a key let go takes, waits (a bounded time) until
    // the devices have played it, and stops the organ sounding. Does nothing
    // unless a port renders the organ. CloseAllSounds starts with it.
    void FadeOutSound();

    // Recording. OpenWAV asks for a file and starts the writer thread.
    // FinishWAV ends the recording if no device thread did and waits for
    // its writer to complete the file. ReapWavWriter joins a writer that has
    // finished by itself (GUI thread, from the real-time drain).
    void OpenWAV();
    void FinishWAV();
    void ReapWavWriter();
    // Empties mixRing and every port's pendingSamples, so that the ports
    // record in step from here; the caller holds wavLock.
    void ClearMixRing();

    // Copies of settings kept in the engine.
    void LoadMidiRouting();
    void LoadDispositionList();
    void LoadVstEffects();
    void LoadVstParameters(int slot);
    void SaveVstParameters();

    // Parses blank-separated hexadecimal bytes into MIDI messages and queues
    // them (only checks them with `checkOnly`); empty when the whole text is
    // valid, else the error of the first fault (nothing after it is sent).
    wxString SendMidiHex(const wxString& text, bool checkOnly);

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
    // Settings the renderer and the key path read while the GUI thread may
    // change them: copied from the settings store by CopyRealTimeSettings
    // whenever a cached setting changes, never read from the store there.
    std::atomic<int32_t> hffLen{1};
    int32_t copiedHffLen = -1; // the stored length last copied (GUI thread)
    std::atomic<int32_t> shortOctave{0};
    std::atomic<int32_t> manualKeyLow[6];  // lowest note taken by manual input 1..6
    std::atomic<int32_t> manualKeyHigh[6]; // highest note
    void CopyRealTimeSettings(const class OrgConfig& config);
    std::atomic<int32_t> openPorts{0};
    float mixRing[4096] = {};
    SoundPort ports[PortCount];
    std::map<wxString, AudioDeviceRef> devices;
    SoundBackend backends[PortCount];
    // What each stream port was connected to when it last closed (by hand as
    // well as by the program), and on which device: a port that opens on the
    // same device again gets those connections back.
    struct PortConnections {
        wxString device;
        std::vector<std::vector<std::string>> peers;
    };
    PortConnections lastConnections[PortCount];
    // Set once the organist was told that the sound stopped; cleared when it
    // plays again once that box is answered (`tellingLoss` while it
    // stands). `checkingSound` keeps the check from running inside itself.
    bool soundLossTold = false;
    bool tellingLoss = false;
    bool checkingSound = false;
    // Set by OpenAllSounds, cleared by CloseAllSounds: whether the ports are
    // meant to be open, as the organist chose them. `portsChanging` counts
    // the opens and closes under way (a box they show lets the timers run).
    bool outputsWanted = false;
    int32_t portsChanging = 0;
    // Lists the devices for the check while a chosen one is not open;
    // `reopenTried` marks the ports whose device the check has tried since
    // it was last seen missing from a listing; `silentChecks` counts the
    // checks since the last try while no port plays.
    std::shared_ptr<OutputLookout> outputLookout;
    bool reopenTried[PortCount] = {};
    int32_t silentChecks = 0;
    int32_t latency[PortCount] = {};
    std::atomic<int32_t> midiGroups[48];
    std::atomic<int32_t> manualMidiOut[6];
    // The nine analog inputs (GUI thread only).
    OrgAnalogBits analogBits;

    std::atomic<bool> stereoEnabled{false};
    std::atomic<bool> scaleRelease{false};
    std::atomic<bool> releaseAmp{false};
    std::atomic<bool> multiThread{false};
    std::atomic<bool> wavStopRequest{false};
    std::atomic<bool> setzerSetArmed{false};
    std::atomic<bool> organSounding{false};
    // Set while the sound closes: the renderers fade their output to silence.
    std::atomic<bool> fadingOut{false};
    std::atomic<bool> midiLearn{false};
    std::atomic<bool> midiLogActive{false};
    // Set by the MIDI handler while it posts to the log window; release/acquire
    // so that whoever waits for it to clear sees the handler's work done.
    std::atomic<bool> midiLogBusy{false};
    std::atomic<bool> internalReverb{false};
    // Guards wavTaking's end, wavBytes, mixRing and every port's
    // pendingSamples while a recording runs. Taken by the ports' device
    // threads in their post-mix, which share the sum of two or more ports;
    // the GUI thread takes it only to start and to end a recording, and
    // neither allocates, writes a file nor calls the toolkit while it holds
    // it. The writer thread never takes it.
    std::mutex wavLock;
    // The open recording: set by OpenWAV once the writer runs, cleared by
    // the writer after it closed the complete file.
    std::atomic<std::FILE*> wavFile{nullptr};
    // The device threads append their blocks while set, unless wavHeld is.
    std::atomic<bool> wavTaking{false};
    // Set by a close that keeps the recording until the ports are open
    // again (OpenAllSounds): meanwhile no block is taken, so that the take
    // goes on with every port in step.
    std::atomic<bool> wavHeld{false};
    uint64_t wavBytes = 0;              // bytes taken, header included
    uint64_t wavByteLimit = 0xFFFFFFFFu; // the sizes are 32-bit
    // Made by OpenWAV, joined by FinishWAV or, once it finished by itself,
    // by ReapWavWriter (GUI thread).
    std::unique_ptr<WavWriter> wavWriter;
    std::atomic<int16_t> levelFrames{0};
    std::atomic<int16_t> peakVoices{0};
    std::atomic<float> peakLeft{0.0f};
    std::atomic<float> peakRight{0.0f};
    std::atomic<int32_t> mainPort{-1};
    std::atomic<wxEvtHandler*> midiLearnTarget{nullptr};
    std::atomic<wxEvtHandler*> midiLogTarget{nullptr};
    wxString defaultDevice;
    // Every listed device that reports itself the default output, in list
    // order (JACK, then PulseAudio, then ALSA).
    std::vector<wxString> defaultDevices;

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


// The audio callback of every port (RtAudio's signature; user data is the
// SoundPort). Renders in pieces of at most 1024 frames; always answers 0.
int AudioCallback(void* output, void* input, unsigned frames, double streamTime,
                  unsigned status, void* userData);
// Records a rendered block and reports levels on the main port.
void PostMix(float* block, unsigned frames, SoundPort& port);
// Hands the oldest `count` ring values to the recording; caller holds wavLock.
void FlushMixRing(int count);
// GUI thread: hands what the device threads reported (levels, overruns) to
// the main frame, and joins a recording's writer that has finished.
void DrainAudioNotices();

// What the callback renders with: RenderBlock, unless a test installed its own.
using RenderFunction = int (*)(float* output, unsigned frames, SoundPort& port);
void SetRenderFunction(RenderFunction render);

