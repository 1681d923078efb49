/*
 * Edits the internal reverb (an on/off switch, five 0..100 percent values and a release mode) and
 * up to SlotCount VST effect slots on a two-page sheet. Changes act at once: the switch and spins
 * drive the sound engine's ports, and the release choice drives the organ. The constructor records
 * the current state in members. OnOK refreshes those members from the controls, and the destructor
 * reapplies them, so Cancel returns to the state read at opening. VST slots are loaded and
 * unloaded as soon as they are picked, and the destructor reloads the effects. building_ keeps
 * construction-time text events from being applied.
 */
#include "settings/ReverbSettingsDlg.h"

#include "files/OrgFile.h"
#include "foundation/MidiCriticalSection.h"
#include "foundation/OrgConfig.h"
#include "foundation/OrgPrompt.h"
#include "model/OrgFrameLink.h"
#include "settings/VstEffEditor.h"
#include "sound/OrgSound.h"
#include "sound/VstHost.h"

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/stdpaths.h>
#include <wx/textctrl.h>
#include <wx/tokenzr.h>
#include <wx/utils.h>

#include <algorithm>

namespace {

// Index i labels spin IdDry + i and percent[i]: dry, wet, width, room and damp, in the order
// ApplyReverb sets them.
const char* const ValueLabels[5] = {"Dry: ", "Wet: ", "Width: ", "Room: ", "Damp: "};

} // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(ReverbSettingsDlg, wxPropertySheetDialog)
    EVT_BUTTON(wxID_OK, ReverbSettingsDlg::OnOK)
    EVT_CHECKBOX(ReverbSettingsDlg::IdUseReverb, ReverbSettingsDlg::OnUseReverb)
    EVT_TEXT(ReverbSettingsDlg::IdDry + 0, ReverbSettingsDlg::OnReverbValue)
    EVT_TEXT(ReverbSettingsDlg::IdDry + 1, ReverbSettingsDlg::OnReverbValue)
    EVT_TEXT(ReverbSettingsDlg::IdDry + 2, ReverbSettingsDlg::OnReverbValue)
    EVT_TEXT(ReverbSettingsDlg::IdDry + 3, ReverbSettingsDlg::OnReverbValue)
    EVT_TEXT(ReverbSettingsDlg::IdDry + 4, ReverbSettingsDlg::OnReverbValue)
    EVT_CHOICE(ReverbSettingsDlg::IdReleaseMode, ReverbSettingsDlg::OnReleaseMode)
wxEND_EVENT_TABLE()
// clang-format on

wxString VstStartFolder()
{
    // The search order is "Freeverb3/lib" beside the executable, then the colon-separated VST_PATH
    // entries, then the two home folders, then the four system folders. The first existing folder
    // wins, and the result is empty when none exists.
    wxFileName own(wxStandardPaths::Get().GetExecutablePath());
    own.AppendDir("Freeverb3");
    own.AppendDir("lib");
    if (own.DirExists())
        return own.GetPath();
    wxArrayString candidates;
    wxString listed;
    if (wxGetEnv("VST_PATH", &listed))
        for (const wxString& folder : wxStringTokenize(listed, ":"))
            candidates.Add(folder);
    const wxString home = wxGetHomeDir();
    for (const char* folder : {"/.lxvst", "/.vst"})
        candidates.Add(home + folder);
    for (const char* folder : {"/usr/local/lib/lxvst", "/usr/local/lib/vst", "/usr/lib/lxvst", "/usr/lib/vst"})
        candidates.Add(folder);
    // Empty tokens, such as those from "a::b" in VST_PATH, are skipped here.
    for (const wxString& folder : candidates)
        if (!folder.empty() && wxDirExists(folder))
            return folder;
    return wxString();
}

ReverbSettingsDlg::ReverbSettingsDlg(wxWindow* parent)
{
    // Two-step creation: the book control exists only after Create, so the pages can be parented
    // to it.
    Create(parent, wxID_ANY, wxGetTranslation("Reverb settings"), wxDefaultPosition, wxSize(500, 500),
           wxDEFAULT_DIALOG_STYLE, "dialog");
    CreateButtons(wxOK | wxCANCEL);
    wxBookCtrlBase* book = GetBookCtrl();
    auto* reverb = new wxPanel(book, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
    auto* vst = new wxPanel(book, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
    CreateReverbPage(reverb);
    CreateVstPage(vst);
    book->AddPage(reverb, wxGetTranslation("Reverb"));
    book->AddPage(vst, wxGetTranslation("VST"));
    // The pages are laid out inside the sheet; the sheet keeps its size.
    GetInnerSizer()->Layout();
    Layout();
    // Cleared last, so OnReverbValue ignores every text event fired while the spins were being
    // created.
    building_ = false;
}

ReverbSettingsDlg::~ReverbSettingsDlg()
{
    // releaseMode is what OnOK read back after OK, or the organ's flag at opening after Cancel.
    // The same holds for useReverb and values, so Cancel undoes the live changes.
    if (theOrgan != nullptr)
        SetHideRelease(releaseMode != 0);
    if (theSound != nullptr)
        theSound->internalReverb.store(useReverb);
    ApplyReverb(values);
    if (theSound != nullptr)
        theSound->LoadVstEffects();
}

void ReverbSettingsDlg::CreateReverbPage(wxWindow* page)
{
    // The switch comes from the engine's current state, not from the stored configuration.
    useReverb = theSound != nullptr && theSound->internalReverb.load();
    if (g_orgConfig != nullptr) {
        const OrgConfig& config = *g_orgConfig;
        const int stored[5] = {config.GetEchoDry(), config.GetEchoWet(), config.GetEchoWidth(),
                               config.GetEchoRoom(), config.GetEchoDamp()};
        // These stored values are what the destructor reapplies if the dialog is cancelled.
        std::copy(stored, stored + 5, values);
    }

    auto* column = new wxBoxSizer(wxVERTICAL);
    useReverbCheck = new wxCheckBox(page, IdUseReverb, wxGetTranslation("Use internal reverb"));
    useReverbCheck->SetValue(useReverb);
    column->Add(useReverbCheck, 0, wxALL, 15);
    auto* grid = new wxFlexGridSizer(2, 5, 5);
    for (int i = 0; i < 5; ++i) {
        grid->Add(new wxStaticText(page, wxID_ANY, wxGetTranslation(ValueLabels[i])), 0,
                  wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
        // Ids IdDry + 0 to IdDry + 4 must match the five EVT_TEXT entries in the event table. Each
        // spin runs from 0 to 100 percent.
        valueSpin[i] = new wxSpinCtrl(page, IdDry + i, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                      wxSP_ARROW_KEYS, 0, 100, values[i]);
        grid->Add(valueSpin[i], 0, wxALIGN_CENTER_VERTICAL);
    }
    grid->Add(new wxStaticText(page, wxID_ANY, wxGetTranslation("Release mode: ")), 0,
              wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
    const wxString modes[] = {wxGetTranslation("From WAV"), wxGetTranslation("Only reverb")};
    // Index 0 "From WAV" clears HideRelease, and index 1 "Only reverb" sets it.
    releaseModeChoice = new wxChoice(page, IdReleaseMode, wxDefaultPosition, wxDefaultSize, 2, modes);
    grid->Add(releaseModeChoice, 0, wxALIGN_CENTER_VERTICAL);
    column->Add(grid, 0, wxLEFT | wxRIGHT, 15);
    column->AddSpacer(5);
    page->SetSizer(column);

    if (theOrgan != nullptr) {
        releaseMode = theOrgan->HideRelease ? 1 : 0;
        releaseModeChoice->SetSelection(releaseMode);
        return;
    }
    // Without an organ there is nothing to play the values with; only the
    // engine's switch is left to set.
    releaseMode = 0;
    releaseModeChoice->SetSelection(0);
    releaseModeChoice->Disable();
    for (wxSpinCtrl* spin : valueSpin)
        spin->Disable();
}

void ReverbSettingsDlg::CreateVstPage(wxWindow* page)
{
    // SlotCount rows of five columns each: number, path, select, remove and settings.
    auto* grid = new wxFlexGridSizer(SlotCount, 5, 5, 5);
    for (int s = 0; s < SlotCount; ++s) {
        grid->Add(new wxStaticText(page, wxID_ANY, wxString::Format(wxGetTranslation("%d."), s + 1)), 0,
                  wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
        const VstPlugin* plugin = g_vstHost != nullptr ? g_vstHost->GetEffect(s) : nullptr;
        // Read-only: a path changes only through a successful select or through remove.
        vstPath[s] = new wxTextCtrl(page, IdVstPath + s, plugin != nullptr ? plugin->path : wxString(),
                                    wxDefaultPosition, wxSize(200, -1), wxTE_READONLY);
        grid->Add(vstPath[s], 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(new wxButton(page, IdVstSelect + s, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT), 0,
                  wxALIGN_CENTER_VERTICAL);
        grid->Add(new wxButton(page, IdVstRemove + s, "X", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT), 0,
                  wxALIGN_CENTER_VERTICAL);
        grid->Add(new wxButton(page, IdVstSettings + s, wxGetTranslation("Settings")), 0, wxALIGN_CENTER_VERTICAL);
    }
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(grid, 0, wxEXPAND | wxALL, 5);
    column->AddSpacer(5);
    page->SetSizer(column);
    // Each id range covers every slot, and the handlers recover the slot from the id's offset. For
    // example, IdVstSelect + 2 is slot 2, labelled "3.".
    Bind(wxEVT_BUTTON, &ReverbSettingsDlg::OnVstSelect, this, IdVstSelect, IdVstSelect + SlotCount - 1);
    Bind(wxEVT_BUTTON, &ReverbSettingsDlg::OnVstRemove, this, IdVstRemove, IdVstRemove + SlotCount - 1);
    Bind(wxEVT_BUTTON, &ReverbSettingsDlg::OnVstSettings, this, IdVstSettings, IdVstSettings + SlotCount - 1);
}

// Scales each percent to 0..1, so 35 becomes 0.35. Ports without the Active flag are left
// untouched.
void ReverbSettingsDlg::ApplyReverb(const int percent[5])
{
    if (theSound == nullptr)
        return;
    for (SoundPort& port : theSound->ports) {
        if ((port.flags.load() & SoundPort::Active) == 0)
            continue;
        port.reverb.SetDry(percent[0] * 0.01f);
        port.reverb.SetWet(percent[1] * 0.01f);
        port.reverb.SetWidth(percent[2] * 0.01f);
        port.reverb.SetRoomSize(percent[3] * 0.01f);
        port.reverb.SetDamp(percent[4] * 0.01f);
    }
}

void ReverbSettingsDlg::SetHideRelease(bool hide)
{
    // The key path reads the flag when a pipe stops, under the same lock.
    MidiLock lock;
    // Callers check that theOrgan is non-null before calling here.
    theOrgan->HideRelease = hide;
}

void ReverbSettingsDlg::OnOK(wxCommandEvent& event)
{
    if (theOrgan != nullptr) {
        // The organ's flag already holds the chosen mode through OnReleaseMode, so reading it back
        // makes the destructor keep it.
        releaseMode = theOrgan->HideRelease ? 1 : 0;
        if (OrgFrameLink* frame = GetOrgFrameLink())
            frame->SetModified(true, false);
    }
    useReverb = useReverbCheck->GetValue();
    for (int i = 0; i < 5; ++i)
        values[i] = valueSpin[i]->GetValue();
    // The configuration is written only when an organ is loaded. The members are still updated, so
    // the destructor applies the accepted values either way.
    if (theOrgan != nullptr && g_orgConfig != nullptr) {
        OrgConfig& config = *g_orgConfig;
        config.SetEchoUse(useReverb);
        config.SetEchoDry(values[0]);
        config.SetEchoWet(values[1]);
        config.SetEchoWidth(values[2]);
        config.SetEchoRoom(values[3]);
        config.SetEchoDamp(values[4]);
    }
    if (theSound != nullptr)
        theSound->SaveVstParameters();
    // Skipping lets the default OK handling close the dialog.
    event.Skip();
}

void ReverbSettingsDlg::OnUseReverb(wxCommandEvent&)
{
    // A live toggle of the engine's atomic flag. The destructor settles the final state.
    if (theSound != nullptr)
        theSound->internalReverb.store(useReverbCheck->GetValue());
}

void ReverbSettingsDlg::OnReverbValue(wxCommandEvent&)
{
    // GTK reports the text of a value set while the page is built.
    if (building_)
        return;
    // All five spins are reapplied together, whichever one changed.
    int percent[5];
    for (int i = 0; i < 5; ++i)
        percent[i] = valueSpin[i]->GetValue();
    ApplyReverb(percent);
}

void ReverbSettingsDlg::OnReleaseMode(wxCommandEvent&)
{
    // Has no effect without an organ, where the choice is disabled anyway.
    if (theOrgan != nullptr)
        SetHideRelease(releaseModeChoice->GetSelection() != 0);
}

void ReverbSettingsDlg::OnVstSelect(wxCommandEvent& event)
{
    const int slot = event.GetId() - IdVstSelect;
    // Ids outside the slot range, or a missing host, are ignored.
    if (slot < 0 || slot >= SlotCount || g_vstHost == nullptr)
        return;
    const wxString path = GetPrompt().ChooseOpenFile(wxGetTranslation("Select VST plugin"),
                                                     wxGetTranslation("VST files (*.so)|*.so"), VstStartFolder(),
                                                     nullptr, vstPath[slot]->GetValue());
    if (path.empty())
        return;
    // An empty result means the load succeeded, and the path is shown.
    const wxString error = g_vstHost->LoadEffect(static_cast<unsigned>(slot), path);
    if (error.empty()) {
        vstPath[slot]->SetValue(path);
        return;
    }
    GetPrompt().ShowMessage(
        wxString::Format(wxGetTranslation("Error loading %d. VST effect: "), slot + 1) + error,
        wxGetTranslation("VST effect load"), wxOK | wxICON_ERROR, this);
    // After a failed load the slot is unloaded and its path cleared, so the box never shows an
    // effect that is not loaded.
    g_vstHost->UnloadEffect(static_cast<unsigned>(slot));
    vstPath[slot]->Clear();
}

void ReverbSettingsDlg::OnVstRemove(wxCommandEvent& event)
{
    const int slot = event.GetId() - IdVstRemove;
    if (slot < 0 || slot >= SlotCount)
        return;
    // The path is cleared even when there is no host to unload from.
    vstPath[slot]->Clear();
    if (g_vstHost != nullptr)
        g_vstHost->UnloadEffect(static_cast<unsigned>(slot));
}

void ReverbSettingsDlg::OnVstSettings(wxCommandEvent& event)
{
    const int slot = event.GetId() - IdVstSettings;
    // Ids outside the slot range open nothing.
    if (slot >= 0 && slot < SlotCount)
        OpenVstEditor(this, static_cast<unsigned>(slot));
}
