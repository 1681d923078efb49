#include "sound/VstHost.h"

#include "platform/OrgGlobals.h"
#include "foundation/OrgTrace.h"
#include "platform/ProcessRunner.h"
#include "sound/VstProbeStatus.h"

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/stdpaths.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

VstHost* g_vstHost = nullptr;

namespace {

wxString probePath_;

// The host outlives every engine; each test starts with its slots empty.
const OrgResetHook hook([] {
    if (g_vstHost)
        g_vstHost->UnloadAll();
    probePath_.clear();
});

const char* const VendorName = "Pelm";
const char* const ProductName = "Pelmora VST host";

// What the probe found out about `file`: empty when the plug-in may be loaded
// here, else the text for the user. Without a probe nothing is loaded: a
// plug-in that ends its process while loading would take the program with it.
wxString ProbePlugin(const wxString& file)
{
    const wxString probe = VstHost::ProbePath();
    if (probe.empty()) {
        WriteTrace("VST probe missing beside the program; not loaded: " + file);
        return wxGetTranslation("VST probe missing - plug-in not loaded.");
    }
    const ProcessResult run =
        RunProcess({probe.utf8_string(), AbsolutePath(file.utf8_string())}, VstProbeTimeoutMs);
    if (!run.started) {
        WriteTrace("VST probe did not start: " + probe);
        return wxGetTranslation("VST probe missing - plug-in not loaded.");
    }
    if (!run.timedOut && run.signal == 0) {
        switch (run.exitCode) {
        case VstProbeOk:
            return wxString();
        case VstProbeNoEntry:
            return wxGetTranslation("Main entry not found. Are you sure, this is a VST plugin???");
        case VstProbeBadEffect:
            return wxGetTranslation("Error initializing VST.");
        default:
            break;
        }
    }
    // Crashed, hung or left on its own: where it was decides the text.
    WriteTrace(wxString::Format("VST probe of %s ended (exit %d, signal %d%s)", file, run.exitCode,
                                run.signal, run.timedOut ? ", timed out" : ""));
    if (run.output.find(VstProbeEntryLine) != std::string::npos)
        return wxGetTranslation("Error initializing VST.");
    return wxGetTranslation("Error loading VST file.");
}

// Why the opened plug-in cannot process an output port's stereo signal in
// place; empty when it can. It gets the port's two channels as its first
// inputs and writes its first one or two outputs back: an instrument (no
// input) would put its own silence in the organ's place, and one that needs
// a side-chain input beside the pair would hear nothing there and may gate
// the organ off; either silences the port without a word.
wxString ChannelMismatch(const wxString& file, const AEffect& effect)
{
    const wxString name = wxFileName(file).GetFullName();
    if (effect.numInputs <= 0)
        return wxString::Format(wxGetTranslation("%s takes no audio input: it is an instrument, not an "
                                                 "effect, and cannot process the organ's sound."),
                                name);
    if (effect.numInputs > 2)
        return wxString::Format(wxGetTranslation("%s needs %d audio inputs (a side-chain beside the stereo "
                                                 "pair); an effect slot gives it only the organ's two "
                                                 "channels."),
                                name, static_cast<int>(effect.numInputs));
    if (effect.numOutputs <= 0)
        return wxString::Format(wxGetTranslation("%s has no audio output: it cannot pass the organ's sound "
                                                 "on."),
                                name);
    return wxString();
}

} // namespace

VstPlugin::~VstPlugin()
{
    if (effect.load() != nullptr)
        Dispatch(effClose, 0, 0, nullptr, 0.0f);
    effect = nullptr;
    module.Close();
}

wxString VstPlugin::Load(const wxString& file)
{
    path = file;
    // The slot keeps a file that is missing now (an unmounted drive, a
    // plug-in being reinstalled): the user is told which one it waits for.
    if (!wxFileName::FileExists(file))
        return wxGetTranslation("File not found: ") + file;
    const wxString probed = ProbePlugin(file);
    if (!probed.empty())
        return probed;
    if (!module.Open(file.utf8_string())) {
        WriteTrace("VST load: " + wxString::FromUTF8(module.Error()));
        return wxGetTranslation("Main entry not found. Are you sure, this is a VST plugin???");
    }
    auto entry = reinterpret_cast<VstEntryPoint>(module.Symbol("VSTPluginMain"));
    if (entry == nullptr)
        entry = reinterpret_cast<VstEntryPoint>(module.Symbol("main"));
    if (entry == nullptr) {
        module.Close();
        return wxGetTranslation("Main entry not found. Are you sure, this is a VST plugin???");
    }
    AEffect* created = nullptr;
    try {
        created = entry(&VstHost::HostCallback);
    } catch (...) {
        created = nullptr;
    }
    if (created == nullptr || created->magic != VstEffectMagic) {
        module.Close();
        return wxGetTranslation("Error initializing VST.");
    }
    effect = created;
    return wxString();
}

VstIntPtr VstPlugin::Dispatch(int opcode, int index, VstIntPtr value, void* pointer, float opt)
{
    AEffect* e = effect.load();
    if (e == nullptr || e->dispatcher == nullptr)
        return 0;
    std::atomic<bool>* guard = opcode == effSetSampleRate  ? &inRateCall
                               : opcode == effSetBlockSize ? &inBlockCall
                                                           : nullptr;
    if (guard != nullptr)
        guard->store(true);
    const VstIntPtr answer = e->dispatcher(e, opcode, index, value, pointer, opt);
    if (guard != nullptr)
        guard->store(false);
    return answer;
}

void VstPlugin::SetParameter(int index, float value)
{
    AEffect* e = effect.load();
    if (e != nullptr && e->setParameter != nullptr)
        e->setParameter(e, index, value);
}

float VstPlugin::GetParameter(int index) const
{
    AEffect* e = effect.load();
    return e != nullptr && e->getParameter != nullptr ? e->getParameter(e, index) : 0.0f;
}

int VstPlugin::ParameterCount() const
{
    AEffect* e = effect.load();
    return e != nullptr ? std::max(0, e->numParams) : 0;
}

bool VstPlugin::ProcessReplacing(float** inputs, float** outputs, int frames)
{
    AEffect* e = effect.load();
    if (e == nullptr || (e->flags & effFlagsCanReplacing) == 0 || e->processReplacing == nullptr)
        return false;
    if (e->numOutputs <= 0 || frames > static_cast<int>(silence_.size()))
        return false;
    // The port's pair in front; a plug-in that declares more reads silence and
    // writes to scratch.
    inputTable_[0] = inputs[0];
    inputTable_[1] = inputs[1];
    outputTable_[0] = outputs[0];
    outputTable_[1] = outputs[1];
    e->processReplacing(e, inputTable_.data(), outputTable_.data(), frames);
    if (e->numOutputs == 1)
        std::memcpy(outputs[1], outputs[0], sizeof(float) * static_cast<size_t>(frames));
    return true;
}

void VstPlugin::PrepareBuffers(int blockSize)
{
    AEffect* e = effect.load();
    const int ins = e != nullptr ? std::max(2, e->numInputs) : 2;
    const int outs = e != nullptr ? std::max(2, e->numOutputs) : 2;
    silence_.assign(static_cast<size_t>(blockSize), 0.0f);
    scratch_.assign(static_cast<size_t>(blockSize), 0.0f);
    inputTable_.assign(static_cast<size_t>(ins), silence_.data());
    outputTable_.assign(static_cast<size_t>(outs), scratch_.data());
}

VstHost::VstHost() : previous_(g_vstHost)
{
    g_vstHost = this;
}

VstHost::~VstHost()
{
    for (unsigned slot = 0; slot < SlotCount; ++slot)
        UnloadEffect(slot);
    if (g_vstHost == this)
        g_vstHost = previous_;
}

void VstHost::SetProbePath(const wxString& path)
{
    probePath_ = path;
}

wxString VstHost::ProbePath()
{
    if (!probePath_.empty())
        return probePath_;
    wxFileName beside(wxStandardPaths::Get().GetExecutablePath());
    beside.SetFullName("pelmora-vst-probe");
    return beside.FileExists() ? beside.GetFullPath() : wxString();
}

void VstHost::KeepAudioOut()
{
    unloading.store(true);
    // No time-out: a plug-in must never be freed while a thread is inside it.
    while (inChain.load() != 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void VstHost::CloseSlot(unsigned slot)
{
    VstPlugin* plugin = slots[slot].exchange(nullptr);
    delete plugin;
}

wxString VstHost::LoadEffect(unsigned slot, const wxString& path, bool* unfit)
{
    if (unfit != nullptr)
        *unfit = false;
    if (slot >= SlotCount)
        return wxString::Format(wxGetTranslation(wxString::FromUTF8("Hibás index: VstHost::LoadEffect(%d)")),
                                static_cast<int>(slot));
    KeepAudioOut();
    CloseSlot(slot);
    // In its slot before its entry point runs, so that what it asks from there
    // finds it.
    auto* plugin = new VstPlugin(this);
    slots[slot].store(plugin);
    wxString error = plugin->Load(path);
    if (error.empty()) {
        plugin->Dispatch(effOpen, 0, 0, nullptr, 0.0f);
        plugin->Dispatch(effSetSampleRate, 0, 0, nullptr, sampleRate);
        plugin->Dispatch(effSetBlockSize, 0, 11025, nullptr, 0.0f);
        plugin->Dispatch(effMainsChanged, 0, 1, nullptr, 0.0f);
        plugin->Dispatch(effMainsChanged, 0, 0, nullptr, 0.0f);
        plugin->Dispatch(effSetBlockSize, 0, blockSize, nullptr, 0.0f);
        plugin->Dispatch(effMainsChanged, 0, 1, nullptr, 0.0f);
        // Its channels are final once it is open and switched on.
        error = ChannelMismatch(path, *plugin->effect.load());
        if (error.empty())
            plugin->PrepareBuffers(blockSize);
        else if (unfit != nullptr)
            *unfit = true;
    }
    if (!error.empty())
        CloseSlot(slot);
    unloading.store(false);
    return error;
}

void VstHost::UnloadEffect(unsigned slot)
{
    KeepAudioOut();
    if (slot < SlotCount)
        CloseSlot(slot);
    unloading.store(false);
}

void VstHost::UnloadAll()
{
    chainEnabled = false;
    for (unsigned slot = 0; slot < SlotCount; ++slot)
        UnloadEffect(slot);
}

VstPlugin* VstHost::GetEffect(unsigned slot) const
{
    return slot < SlotCount ? slots[slot].load() : nullptr;
}

void VstHost::ResetEffects()
{
    // Switching a plug-in off while it processes a block is not allowed: those
    // blocks pass dry instead.
    KeepAudioOut();
    for (int on = 0; on <= 1; ++on)
        for (unsigned slot = 0; slot < SlotCount; ++slot)
            if (VstPlugin* plugin = slots[slot].load())
                plugin->Dispatch(effMainsChanged, 0, on, nullptr, 0.0f);
    unloading.store(false);
}

bool VstHost::ProcessPort(int port, float** inputs, float** outputs, int frames)
{
    // Counted in before the flags are read; see the handshake above.
    inChain.fetch_add(1);
    bool processed = false;
    if (chainEnabled.load() && !unloading.load() && port >= 0 && port < SlotCount &&
        frames <= blockSize) {
        if (VstPlugin* plugin = slots[port].load())
            processed = plugin->ProcessReplacing(inputs, outputs, frames);
    }
    inChain.fetch_sub(1);
    return processed;
}

VstPlugin* VstHost::FindSlotOf(AEffect* effect) const
{
    for (const auto& slot : slots) {
        VstPlugin* plugin = slot.load();
        if (plugin != nullptr && plugin->effect.load() == effect)
            return plugin;
    }
    return nullptr;
}

VstIntPtr VstHost::HostCallback(AEffect* effect, int32_t opcode, int32_t /*index*/, VstIntPtr /*value*/,
                                void* pointer, float /*opt*/)
{
    VstHost* host = g_vstHost;
    if (host == nullptr)
        return 0;
    VstPlugin* plugin = host->FindSlotOf(effect);
    if (plugin == nullptr)
        return 0;
    switch (opcode) {
    case audioMasterVersion:
        return 2400;
    case audioMasterIdle:
        if (plugin->editorOpen && !plugin->inIdle) {
            plugin->inIdle = true;
            plugin->Dispatch(effEditIdle, 0, 0, nullptr, 0.0f);
            plugin->inIdle = false;
        }
        return 0;
    case audioMasterSizeWindow:
        return 1;
    case audioMasterGetSampleRate:
        // Asked from inside the host's own call: answered, not called again.
        if (!plugin->inRateCall.load())
            plugin->Dispatch(effSetSampleRate, 0, 0, nullptr, host->sampleRate);
        return static_cast<VstIntPtr>(host->sampleRate);
    case audioMasterGetBlockSize:
        if (!plugin->inBlockCall.load())
            plugin->Dispatch(effSetBlockSize, 0, host->blockSize, nullptr, 0.0f);
        return host->blockSize;
    case audioMasterGetVendorString:
        if (pointer == nullptr)
            return 0;
        std::memcpy(pointer, VendorName, std::strlen(VendorName) + 1);
        return 1;
    case audioMasterGetProductString:
        if (pointer == nullptr)
            return 0;
        std::memcpy(pointer, ProductName, std::strlen(ProductName) + 1);
        return 1;
    case audioMasterGetVendorVersion:
        return 1;
    case audioMasterCanDo: {
        if (pointer == nullptr)
            return 0;
        const char* asked = static_cast<const char*>(pointer);
        for (const char* known : {"sendVstEvents", "receiveVstEvents", "sizeWindow"})
            if (std::strcmp(asked, known) == 0)
                return 1;
        return 0;
    }
    default:
        return 0;
    }
}
