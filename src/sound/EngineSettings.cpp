// Settings the engine keeps copies of: the MIDI routing, the dispositions a
// MIDI event opens, and the effect slots with their parameters.
#include "sound/OrgSound.h"

#include "foundation/OrgConfig.h"
#include "platform/OrgGlobals.h"
#include "foundation/OrgPrompt.h"
#include "sound/VstHost.h"

#include <wx/config.h>
#include <wx/filename.h>
#include <wx/intl.h>

namespace {

// The name under which a plug-in's parameters are saved: its file name
// without folder and extension, shared by every slot that loads that file.
wxString PluginName(const wxString& path)
{
    return wxFileName(path).GetName();
}

// The 64-bit build of one reverb plug-in is often installed beside the
// 32-bit folder the settings name; prefer the sibling that exists.
wxString PreferredPluginPath(const wxString& path)
{
    wxFileName name(path);
    const wxArrayString folders = name.GetDirs();
    bool changed = false;
    wxFileName other(name);
    while (other.GetDirCount() > 0)
        other.RemoveLastDir();
    for (const wxString& folder : folders) {
        if (folder == "Freeverb3_x64") {
            other.AppendDir("Freeverb3");
            changed = true;
        } else {
            other.AppendDir(folder);
        }
    }
    if (changed && other.FileExists())
        return other.GetFullPath();
    return path;
}

} // namespace

void OrgSound::LoadMidiRouting()
{
    if (!g_orgConfig)
        return;
    for (int i = 0; i < 48; ++i)
        midiGroups[i].store(g_orgConfig->GetMidiGroup(i), std::memory_order_relaxed);
    for (int i = 0; i < 6; ++i)
        manualMidiOut[i].store(g_orgConfig->GetMidiManualOut(i), std::memory_order_relaxed);
}

void OrgSound::LoadDispositionList()
{
    dispositionMap.clear();
    if (!g_orgConfig)
        return;
    const long count = g_orgConfig->config->ReadLong("Dispositions/Count", 0);
    for (long i = 0; i < count; ++i) {
        const int n = static_cast<int>(i);
        // emplace keeps the first entry of a MIDI event that two share.
        dispositionMap.emplace(g_orgConfig->GetDispositionMidi(n),
                               g_orgConfig->GetDispositionFile(n));
    }
}

void OrgSound::LoadVstEffects()
{
    VstHost* host = g_vstHost;
    if (!host || !g_orgConfig)
        return;
    host->chainEnabled = false;
    for (int slot = 0; slot < OrgConfig::VstSlotCount; ++slot) {
        wxString path = g_orgConfig->GetVstFile(slot);
        if (path.empty()) {
            host->UnloadEffect(slot);
            continue;
        }
        path = PreferredPluginPath(path);
        VstPlugin* loaded = host->GetEffect(slot);
        if (!loaded || loaded->path != path) {
            bool unfit = false;
            wxString error = host->LoadEffect(slot, path, &unfit);
            if (!error.empty()) {
                // A plug-in that cannot serve an effect slot never will: it
                // is told once and leaves the slot. A file that is missing
                // now may be back at the next start.
                if (unfit) {
                    g_orgConfig->SetVstFile(slot, wxString());
                    error += "\n" + wxGetTranslation("The slot has been emptied.");
                }
                // Numbered as the reverb and VST dialog shows the slots.
                GetPrompt().ShowMessage(
                    wxString::Format(wxGetTranslation("%d. VST effect loading error: "), slot + 1) +
                        error,
                    wxGetTranslation("VST effect load"), wxOK | wxICON_ERROR);
                host->UnloadEffect(slot);
                continue;
            }
        }
        LoadVstParameters(slot);
    }
    host->chainEnabled = true;
}

void OrgSound::LoadVstParameters(int slot)
{
    VstHost* host = g_vstHost;
    VstPlugin* effect = host && slot >= 0 ? host->GetEffect(static_cast<unsigned>(slot)) : nullptr;
    if (!effect || !g_orgConfig)
        return;
    const bool chain = host->chainEnabled;
    host->chainEnabled = false;
    const wxString name = PluginName(effect->path);
    for (int p = 0; p < effect->ParameterCount(); ++p) {
        const float value = g_orgConfig->GetVstParameter(name, p);
        if (value >= 0.0f && value <= 1.0f)
            effect->SetParameter(p, value);
    }
    host->chainEnabled = chain;
}

void OrgSound::SaveVstParameters()
{
    VstHost* host = g_vstHost;
    if (!host || !g_orgConfig)
        return;
    for (int slot = 0; slot < OrgConfig::VstSlotCount; ++slot) {
        VstPlugin* effect = host->GetEffect(static_cast<unsigned>(slot));
        g_orgConfig->SetVstFile(slot, effect ? effect->path : wxString());
        if (!effect)
            continue;
        const wxString name = PluginName(effect->path);
        for (int p = 0; p < effect->ParameterCount(); ++p)
            g_orgConfig->SetVstParameter(name, p, effect->GetParameter(p));
    }
}
