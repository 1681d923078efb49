#pragma once
// OrgConfig, the program-wide settings store over the framework's default
// configuration store (on Linux a wxFileConfig text file). Most settings are read
// once by the constructor and kept in fields; every setter writes through at
// once, and only when the value changes. The families read on every call are
// the uncached ones below.
//
// Keys are paths ("MIDI/LcdChannel" is the entry LcdChannel in the group MIDI);
// integers are stored as numbers, flags as 0 and 1, texts as strings and
// fractional numbers as C-locale text.
#include <wx/string.h>

#include <atomic>
#include <cstdint>

class wxConfigBase;

// A window's saved place, in screen pixels.
struct OrgWindowPos {
    int x = 0;
    int y = 0;
    friend bool operator==(const OrgWindowPos& a, const OrgWindowPos& b) { return a.x == b.x && a.y == b.y; }
    friend bool operator!=(const OrgWindowPos& a, const OrgWindowPos& b) { return !(a == b); }
};

// A window's saved size, in pixels.
struct OrgWindowSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const OrgWindowSize& a, const OrgWindowSize& b)
    {
        return a.width == b.width && a.height == b.height;
    }
    friend bool operator!=(const OrgWindowSize& a, const OrgWindowSize& b) { return !(a == b); }
};

class OrgConfig {
public:
    // While a batch is open, changes stay in memory and reach the file once,
    // when the last batch closes. Start-up reads hundreds of keys with their
    // defaults recorded, and replacing the file (with its fsync) after each
    // made a fresh start take seconds on a busy disk. Outside a batch every
    // change, a recorded default too, is in the file at once.
    class FlushBatch {
    public:
        explicit FlushBatch(OrgConfig& settings);
        ~FlushBatch();
        FlushBatch(const FlushBatch&) = delete;
        FlushBatch& operator=(const FlushBatch&) = delete;

    private:
        OrgConfig& settings_;
    };

    static constexpr int MidiFunctionCount = 48;
    static constexpr int ManualCount = 6;
    static constexpr int SetzerNumOutCount = 18;
    static constexpr int SevenSegCount = 4;
    static constexpr int AnalogInputCount = 9;
    static constexpr int AnalogBitCount = 5;
    static constexpr int AnalogLevelCount = 32;
    static constexpr int VstSlotCount = 4;
    static constexpr int RecentFileCount = 9;

    // Takes the default store, converts keys of earlier versions and reads every
    // cached setting. Records no defaults, whatever the store's switch says.
    OrgConfig();
    // Clears g_orgConfig; writes nothing.
    ~OrgConfig();
    OrgConfig(const OrgConfig&) = delete;
    OrgConfig& operator=(const OrgConfig&) = delete;

    // Called on the thread that changed a cached number or flag, after the
    // change (the sound engine refreshes its own copies of the values the
    // real-time threads read). Null: nobody listens.
    using ChangeListener = void (*)(const OrgConfig& config);
    static void SetChangeListener(ChangeListener listener);

    // The configuration store. The application switches its recording of
    // defaults on; "AutoLoadFile" and "Dispositions/Count" are read through it.
    wxConfigBase* const config;

    // --- Audio engine and samples ---
    bool GetStereoEnabled() const { return stereoEnabled_; }
    void SetStereoEnabled(bool on);
    bool GetLosslessCompression() const { return losslessCompression_; }
    void SetLosslessCompression(bool on);
    bool GetScaleRelease() const { return scaleRelease_; }
    void SetScaleRelease(bool on);
    bool GetReleaseAmp() const { return releaseAmp_; }
    void SetReleaseAmp(bool on);
    bool GetMultiThread() const { return multiThread_; }
    void SetMultiThread(bool on);
    int32_t GetLoopType() const { return loopType_; }
    void SetLoopType(int32_t type);
    bool GetMultiRel() const { return multiRel_; }
    int32_t GetFineTune() const { return fineTune_; }
    void SetFineTune(int32_t cents);
    int32_t GetTranspose() const { return transpose_; }
    void SetTranspose(int32_t semitones);
    int32_t GetVolume() const { return volume_; }
    void SetVolume(int32_t volume);
    int32_t GetPolyphony() const { return polyphony_; }
    void SetPolyphony(int32_t voices);
    int32_t GetHFFLen() const { return hffLen_; }
    void SetHFFLen(int32_t length);
    // Read on the MIDI thread when it starts a voice.
    int GetDynamicLevel() const { return dynamicLevel_.load(std::memory_order_relaxed); }
    void SetDynamicLevel(int level);

    // --- Internal reverb; the levels are percentages, held to 0..100 by the setters ---
    bool GetEchoUse() const { return echoUse_; }
    void SetEchoUse(bool on);
    int32_t GetEchoDry() const { return echoDry_; }
    void SetEchoDry(int32_t percent);
    int32_t GetEchoWet() const { return echoWet_; }
    void SetEchoWet(int32_t percent);
    int32_t GetEchoWidth() const { return echoWidth_; }
    void SetEchoWidth(int32_t percent);
    int32_t GetEchoRoom() const { return echoRoom_; }
    void SetEchoRoom(int32_t percent);
    int32_t GetEchoDamp() const { return echoDamp_; }
    void SetEchoDamp(int32_t percent);

    // --- MIDI ---
    int32_t GetDefaultFBChannel() const { return defaultFBChannel_; } // 0..15
    void SetDefaultFBChannel(int32_t channel);
    int32_t GetActiveCtrlChannel() const { return activeCtrlChannel_; } // 0 none, 1..16
    void SetActiveCtrlChannel(int32_t channel);
    int32_t GetTransposeChannel() const { return transposeChannel_; } // 0 none, 1..16
    void SetTransposeChannel(int32_t channel);
    int32_t GetMidiLcdChannel() const { return midiLcdChannel_; }
    void SetMidiLcdChannel(int32_t channel);
    bool GetMidiActSense() const { return midiActSense_; }
    void SetMidiActSense(bool on);
    const wxString& GetMidiOutName() const { return midiOutName_; }
    void SetMidiOutName(const wxString& name);
    int32_t GetMidiOutCount() const { return midiOutCount_; }
    void SetMidiOutCount(int32_t count);
    int GetMidiMeterType() const { return midiMeterType_; }
    void SetMidiMeterType(int type);

    // --- MIDI monitor filters ---
    bool GetMidiLog9x() const { return midiLog9x_; }
    void SetMidiLog9x(bool on);
    bool GetMidiLogAx() const { return midiLogAx_; }
    void SetMidiLogAx(bool on);
    bool GetMidiLogBx() const { return midiLogBx_; }
    void SetMidiLogBx(bool on);
    bool GetMidiLogCx() const { return midiLogCx_; }
    void SetMidiLogCx(bool on);
    bool GetMidiLogEx() const { return midiLogEx_; }
    void SetMidiLogEx(bool on);
    bool GetMidiLogFx() const { return midiLogFx_; }
    void SetMidiLogFx(bool on);

    // --- Couplers, registrations and console ---
    int32_t GetBassCouplerSource() const { return bassCouplerSource_; }
    void SetBassCouplerSource(int32_t manual);
    int32_t GetDiscantCouplerSource() const { return discantCouplerSource_; }
    void SetDiscantCouplerSource(int32_t manual);
    int32_t GetDiscantCouplerDest() const { return discantCouplerDest_; }
    void SetDiscantCouplerDest(int32_t manual);
    int32_t GetDiscantCouplerShift() const { return discantCouplerShift_; }
    void SetDiscantCouplerShift(int32_t semitones);
    bool GetSaveSpecCouplers() const { return saveSpecCouplers_; }
    void SetSaveSpecCouplers(bool on);
    int GetSetzerType() const { return setzerType_; } // 0..2
    void SetSetzerType(int type);
    int GetShortOctave() const { return shortOctave_; }
    void SetShortOctave(int mode);
    int32_t GetTBControls() const { return tbControls_; }
    void SetTBControls(int32_t mask);
    int GetBalanceLeft() const { return balanceLeft_; } // -1 = not set
    void SetBalanceLeft(int value);
    int GetBalanceRight() const { return balanceRight_; }
    void SetBalanceRight(int value);

    // --- Files, start-up and language ---
    bool GetAutoLoadFirstFile() const { return autoLoadFirstFile_; }
    void SetAutoLoadFirstFile(bool on);
    bool GetAutoLoadInhibit() const { return autoLoadInhibit_; }
    void SetAutoLoadInhibit(bool on);
    bool GetAutoSave() const { return autoSave_; }
    void SetAutoSave(bool on);
    bool GetLoadManaged() const { return loadManaged_; }
    void SetLoadManaged(bool on);
    // The answers of the "Do not ask again" questions: 0 no, 1 ask, 2 yes.
    int32_t GetPipesFileNotExist() const { return pipesFileNotExist_; }
    void SetPipesFileNotExist(int32_t answer);
    int32_t GetPipesFileBad() const { return pipesFileBad_; }
    void SetPipesFileBad(int32_t answer);
    int32_t GetPipesFileOld() const { return pipesFileOld_; }
    void SetPipesFileOld(int32_t answer);
    int32_t GetPipesFileDelete() const { return pipesFileDelete_; }
    void SetPipesFileDelete(int32_t answer);
    int32_t GetUserFileDelete() const { return userFileDelete_; }
    void SetUserFileDelete(int32_t answer);
    const wxString& GetOrganPath() const { return organPath_; }
    void SetOrganPath(const wxString& folder);
    const wxString& GetUserPath() const { return userPath_; }
    // The framework's language code; 58, 89 and 102 are older codes, stored as read.
    int32_t GetLanguage() const { return language_; }
    void SetLanguage(int32_t language);

    // --- Auto-tuning of hybrid organs ---
    bool GetAutotuneUse() const { return autotuneUse_; }
    void SetAutotuneUse(bool on);
    int GetAutotuneWaitSec() const { return autotuneWaitSec_; }
    void SetAutotuneWaitSec(int seconds);
    int32_t GetAutotuneFreq() const { return autotuneFreq_; } // tenths of a hertz
    void SetAutotuneFreq(int32_t frequency);
    int32_t GetAutotuneStop() const { return autotuneStop_; }
    void SetAutotuneStop(int32_t stop);
    int32_t GetAutotuneNote() const { return autotuneNote_; }
    void SetAutotuneNote(int32_t note);
    const wxString& GetAutotuneStartStr() const { return autotuneStartStr_; }
    void SetAutotuneStartStr(const wxString& hex);
    const wxString& GetAutotuneEndStr() const { return autotuneEndStr_; }
    void SetAutotuneEndStr(const wxString& hex);
    const wxString& GetAudioInDev() const { return audioInDev_; }
    void SetAudioInDev(const wxString& device);

    // --- Uncached scalars: written on every call ---
    void SetAutoLoadFile(const wxString& file);
    void SetDispositionCount(int32_t count);
    wxString GetMidiOnOpen() const;
    void SetMidiOnOpen(const wxString& hex);
    wxString GetMidiOnClose() const;
    void SetMidiOnClose(const wxString& hex);
    // The entry that unlocks the editor's skin commands. It keeps a builder
    // from converting panels by accident; it is no protection of anything.
    wxString GetSkinPassword() const;
    void SetSkinPassword(const wxString& password);
    static const char* const DefaultSkinPassword;

    // --- Cached indexed families ---
    // Monitor channel filter; n clamped to 0..15.
    bool GetMidiLogChannel(int n) const;
    void SetMidiLogChannel(int n, bool on);
    // Monitor controller filter, one bit per controller 0..127.
    bool IsMidiLogController(int controller) const;
    void SetMidiLogControllers(int controller, bool on);
    // The event of MIDI-assignable function n (clamped to 0..47): status byte in
    // bits 8..15, first data byte in bits 0..7, 0 = not assigned.
    int32_t GetMidiGroup(int n) const;
    void SetMidiGroup(int n, int32_t event);
    // The range of a range function (2..13, 27, 46, 47); other functions answer
    // 0, 127 and false and their setters do nothing. Read on the MIDI thread.
    int32_t GetMidiMin(int n) const;
    int32_t GetMidiMax(int n) const;
    bool GetMidiDown(int n) const;
    void SetMidiMin(int n, int32_t value);
    void SetMidiMax(int n, int32_t value);
    void SetMidiDown(int n, bool down);
    static bool IsRangeFunction(int n);
    // Per manual index n = manual number - 1, clamped to 0..5.
    int32_t GetMidiManualPort(int n) const;
    void SetMidiManualPort(int n, int32_t port);
    int32_t GetMidiManualOut(int n) const;
    void SetMidiManualOut(int n, int32_t value);
    // Setzer number lamps 0..17; others answer 0 and are not set.
    int32_t GetMidiSetzerNumOut(int n) const;
    void SetMidiSetzerNumOut(int n, int32_t value);
    // Seven-segment drivers 0..3; others answer 0 and are not set.
    int32_t GetMidi7SegChannel(int n) const;
    void SetMidi7SegChannel(int n, int32_t channel);
    int32_t GetMidi7SegType(int n) const;
    void SetMidi7SegType(int n, int32_t type);

    // --- Uncached indexed families: read on every call, written on every call ---
    // Device and plug-in names are encoded in the key ("%" "%25", "/" "%2F", a
    // leading "." "%2E") so that each stays one path level. An empty name has
    // no key: it reads as the default and is not written.
    int32_t GetSoundDeviceValue(const wxString& device) const; // delay in ms, 0 = 60
    void SetSoundDeviceValue(const wxString& device, int32_t value);
    int32_t GetMidiDeviceValue(const wxString& device) const; // channel offset
    void SetMidiDeviceValue(const wxString& device, int32_t value);
    wxString GetDefaultSound(int port) const;
    void SetDefaultSound(int port, const wxString& device);
    void DeleteDefaultSound(int port);
    wxString GetDispositionFile(int n) const;
    void SetDispositionFile(int n, const wxString& file);
    int32_t GetDispositionMidi(int n) const;
    void SetDispositionMidi(int n, int32_t event);
    void DeleteDisposition(int n);
    // Analog inputs 0..8 with bits 0..4 and levels 0..31; outside, 0 or empty
    // without a store read, and the setters do nothing.
    int32_t GetMidiAnalogBit(int input, int bit) const;
    void SetMidiAnalogBit(int input, int bit, int32_t event);
    wxString GetMidiAnalogOrder(int input) const;
    void SetMidiAnalogOrder(int input, const wxString& order);
    int32_t GetMidiAnalogOutCmd(int input, int level) const;
    void SetMidiAnalogOutCmd(int input, int level, int32_t event);
    // MIDI output entries 0.."MIDIout/Count"-1; others answer empty and 0.
    wxString GetMidiOutPortName(int n) const;
    void SetMidiOutPortName(int n, const wxString& device);
    int32_t GetMidiOutMask(int n) const; // bit k = channel k+1, 0xFFFF all
    void SetMidiOutMask(int n, int32_t mask);
    wxString GetVstFile(int slot) const;
    void SetVstFile(int slot, const wxString& file); // slots 0..3 only
    // A saved parameter 0..1, or -1 when none is saved. Setting a value outside
    // 0..1 deletes the saved one.
    float GetVstParameter(const wxString& plugin, int index) const;
    void SetVstParameter(const wxString& plugin, int index, float value);
    // Recent files 1..9, 1 the most recent; others answer empty without a read.
    wxString GetRecentFile(int n) const;
    void SetRecentFile(int n, const wxString& file);
    // Saved window geometry; 0, 0 when never saved.
    OrgWindowPos GetSetzerFramePos() const;
    OrgWindowSize GetSetzerFrameSize() const;
    void SetSetzerFramePos(int x, int y);
    void SetSetzerFrameSize(int width, int height);
    OrgWindowPos GetCouplerFramePos() const;
    OrgWindowSize GetCouplerFrameSize() const;
    void SetCouplerFramePos(int x, int y);
    void SetCouplerFrameSize(int width, int height);
    OrgWindowPos GetCrescFramePos() const;
    OrgWindowSize GetCrescFrameSize() const;
    void SetCrescFramePos(int x, int y);
    void SetCrescFrameSize(int width, int height);

    // The key of a device or plug-in name as one path level.
    static wxString EncodeKeyName(const wxString& name);

private:
    void MigrateOldKeys();
    void DeleteTopLevelEntry(const wxString& key);
    void ReadCachedValues();

    // Store access. Reads of the uncached families flush afterwards, because a
    // read of a missing key writes its default while recording is on.
    long ReadNumber(const wxString& key, long defaultValue) const;
    wxString ReadText(const wxString& key, const wxString& defaultValue) const;
    void WriteNumber(const wxString& key, long value);
    void WriteFlag(const wxString& key, bool value);
    void WriteText(const wxString& key, const wxString& text);
    void DeleteEntry(const wxString& key);

    // Write-through of the cached fields: store and write only on a change.
    void Update(const wxString& key, int32_t& field, int32_t value);
    void Update(const wxString& key, std::atomic<int32_t>& field, int32_t value);
    void Update(const wxString& key, bool& field, bool value);
    void Update(const wxString& key, std::atomic<bool>& field, bool value);
    void Update(const wxString& key, wxString& field, const wxString& value);
    // 8-bit fields keep the low 8 bits of the argument.
    void UpdateUnsigned8(const wxString& key, uint8_t& field, int value);
    void UpdateSigned8(const wxString& key, int8_t& field, int value);

    bool stereoEnabled_ = true;
    bool losslessCompression_ = true;
    bool scaleRelease_ = true;
    bool releaseAmp_ = true;
    bool multiThread_ = true;
    int32_t loopType_ = 0;
    bool multiRel_ = true;
    int32_t fineTune_ = 0;
    int32_t transpose_ = 0;
    int32_t volume_ = 50;
    int32_t polyphony_ = 2048;
    int32_t hffLen_ = 1;
    // Atomic (relaxed) because the MIDI callback thread reads it without a lock;
    // it needs only a whole old or new value, no ordering with other data.
    std::atomic<uint8_t> dynamicLevel_{0};

    bool echoUse_ = true;
    int32_t echoDry_ = 33;
    int32_t echoWet_ = 33;
    int32_t echoWidth_ = 100;
    int32_t echoRoom_ = 50;
    int32_t echoDamp_ = 50;

    int32_t defaultFBChannel_ = 0;
    int32_t activeCtrlChannel_ = 0;
    int32_t transposeChannel_ = 0;
    int32_t midiLcdChannel_ = 0;
    bool midiActSense_ = false;
    wxString midiOutName_;
    int32_t midiOutCount_ = 0;
    uint8_t midiMeterType_ = 2;

    bool midiLog9x_ = true;
    bool midiLogAx_ = true;
    bool midiLogBx_ = true;
    bool midiLogCx_ = true;
    bool midiLogEx_ = true;
    bool midiLogFx_ = true;

    int32_t bassCouplerSource_ = 0;
    int32_t discantCouplerSource_ = 0;
    int32_t discantCouplerDest_ = 0;
    int32_t discantCouplerShift_ = 0;
    bool saveSpecCouplers_ = true;
    uint8_t setzerType_ = 0;
    uint8_t shortOctave_ = 0;
    int32_t tbControls_ = -1;
    int8_t balanceLeft_ = -1;
    int8_t balanceRight_ = -1;

    bool autoLoadFirstFile_ = true;
    bool autoLoadInhibit_ = false;
    bool autoSave_ = false;
    bool loadManaged_ = false;
    int32_t pipesFileNotExist_ = 1;
    int32_t pipesFileBad_ = 1;
    int32_t pipesFileOld_ = 1;
    int32_t pipesFileDelete_ = 1;
    int32_t userFileDelete_ = 1;
    wxString organPath_;
    wxString userPath_;
    int32_t language_ = 0;

    bool autotuneUse_ = false;
    int8_t autotuneWaitSec_ = 0;
    int32_t autotuneFreq_ = 0;
    int32_t autotuneStop_ = 0;
    int32_t autotuneNote_ = 0;
    wxString autotuneStartStr_;
    wxString autotuneEndStr_;
    wxString audioInDev_;

    bool midiLogChannel_[16] = {};
    int32_t midiLogCtrl_[4] = {};
    // The function events and ranges are read by the MIDI callback thread without
    // a lock; relaxed atomics give it a whole old or new word, as it needs.
    std::atomic<int32_t> midiGroup_[MidiFunctionCount] = {};
    std::atomic<int32_t> midiMin_[MidiFunctionCount] = {};
    std::atomic<int32_t> midiMax_[MidiFunctionCount] = {};
    std::atomic<bool> midiDown_[MidiFunctionCount] = {};
    int32_t midiManualPort_[ManualCount] = {};
    int32_t midiManualOut_[ManualCount] = {};
    int32_t midiSetzerNumOut_[SetzerNumOutCount] = {};
    int32_t midi7SegChannel_[SevenSegCount] = {};
    int32_t midi7SegType_[SevenSegCount] = {};

    // Flushes the store unless a FlushBatch is open (GUI thread only).
    void FlushUnlessBatched() const;
    int flushBatches_ = 0;
};

// The settings store of the run; set by the constructor before it reads anything
// and cleared by the destructor.
extern OrgConfig* g_orgConfig;

// Two recent-file entries name the same file; an organ's .disp, .pipes and
// .organ count as one.
bool SameRecentFile(const wxString& a, const wxString& b);
