#pragma once
// The VST 2 effect host: four slots, one per output port, each empty or
// holding one loaded plug-in. The plug-in of slot i processes port i's stereo
// signal after the windchest groups and before the internal reverb.
//
// Loading runs on the GUI thread; `ProcessPort` runs on the audio threads.
// The two meet in a handshake: an audio thread counts itself into `inChain`
// before it tests `chainEnabled` and `unloading`; the loading side sets
// `unloading` and waits for `inChain` to reach 0. With sequentially
// consistent atomics, once the wait ends no audio thread is inside a plug-in
// and none enters one until `unloading` is cleared.
#include "platform/SharedLibrary.h"
#include "sound/VstEffect.h"

#include <wx/string.h>

#include <atomic>
#include <vector>

class VstHost;

class VstPlugin {
public:
    explicit VstPlugin(VstHost* owner) : host(owner) {}
    // Closes the plug-in (effClose) and frees its library.
    ~VstPlugin();
    VstPlugin(const VstPlugin&) = delete;
    VstPlugin& operator=(const VstPlugin&) = delete;

    // Loads the library and creates the effect; empty on success, else why.
    // A probe process tries the file first, so that a plug-in that crashes
    // while loading takes only the probe with it; without the probe program
    // nothing is loaded.
    wxString Load(const wxString& file);
    // 0 without calling while there is no effect.
    VstIntPtr Dispatch(int opcode, int index, VstIntPtr value, void* pointer, float opt);
    void SetParameter(int index, float value);
    float GetParameter(int index) const;
    int ParameterCount() const;
    // Calls the plug-in's processReplacing when it has one (true), else does
    // nothing (false); more frames than the prepared block pass dry too.
    bool ProcessReplacing(float** inputs, float** outputs, int frames);
    // Fits the buffer tables to the plug-in's declared inputs and outputs.
    void PrepareBuffers(int blockSize);

    wxString path;
    SharedLibrary module;
    VstHost* host;
    std::atomic<AEffect*> effect{nullptr};
    bool editorOpen = false; // GUI thread only
    bool inIdle = false;     // an editor idle call is running (GUI thread)
    // Set while the host's own effSetSampleRate / effSetBlockSize call runs,
    // so that a plug-in asking for the rate inside it is answered without
    // being called again.
    std::atomic<bool> inRateCall{false};
    std::atomic<bool> inBlockCall{false};

private:
    friend class VstHost;
    // The tables handed to processReplacing: the port's two buffers first,
    // further inputs on silence, further outputs on scratch.
    std::vector<float*> inputTable_, outputTable_;
    std::vector<float> silence_, scratch_;
};

class VstHost {
public:
    static constexpr int SlotCount = 4;

    // Installs itself as the one host (`g_vstHost`).
    VstHost();
    // Unloads every slot and puts back the host it stood in for; the
    // program's host lives until the process ends.
    ~VstHost();
    VstHost(const VstHost&) = delete;
    VstHost& operator=(const VstHost&) = delete;

    // Loads `path` into the slot (emptying it first) and opens it; empty on
    // success, else why. A plug-in whose channels do not fit the port (no
    // input, more than the stereo pair of inputs, no output) is refused and
    // the slot left empty; `unfit` (when given) tells that refusal from a
    // file that could not be loaded at all.
    wxString LoadEffect(unsigned slot, const wxString& path, bool* unfit = nullptr);
    void UnloadEffect(unsigned slot);
    // Closes every plug-in (effClose) and frees its library, with the chain off.
    void UnloadAll();
    VstPlugin* GetEffect(unsigned slot) const;
    // Every loaded plug-in off, then every one on again, while no audio
    // thread is inside one.
    void ResetEffects();
    // The chain stage of one port, on its audio thread: true when the slot's
    // plug-in wrote `outputs`. Allocates nothing and never waits.
    bool ProcessPort(int port, float** inputs, float** outputs, int frames);

    static VstIntPtr HostCallback(AEffect* effect, int32_t opcode, int32_t index, VstIntPtr value,
                                  void* pointer, float opt);

    // The probe program that tries a plug-in in a process of its own; empty:
    // the one beside this program (when it is there).
    static void SetProbePath(const wxString& path);
    static wxString ProbePath();

    std::atomic<int32_t> inChain{0};
    std::atomic<VstPlugin*> slots[SlotCount] = {};
    const float sampleRate = 44100.0f;
    const int32_t blockSize = 1024;
    std::atomic<bool> chainEnabled{false};
    std::atomic<bool> unloading{false};

private:
    VstHost* previous_;
    // Sets `unloading` and waits until no audio thread is in the chain.
    void KeepAudioOut();
    void CloseSlot(unsigned slot);
    VstPlugin* FindSlotOf(AEffect* effect) const;
};

// The one host, set by its constructor; null before the engine made it.
extern VstHost* g_vstHost;
