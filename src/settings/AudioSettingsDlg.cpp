/*
 * Runs the audio settings property sheet: an outputs page that gives each port a device and a
 * delay, and, unless only outputs are asked for, a page of loading and rendering options. Fine
 * tune, filter length and the two release flags are previewed on the engine as they change. The
 * destructor undoes those previews from the kept values and the stored config, and OK first writes
 * the config and refreshes the kept values, so the undo then leaves the new settings. The device
 * choices index itemDevice_, which holds an empty entry, then the engine's devices, then stored
 * devices not listed now, split at listedItems_. OnOK decides whether a reload is needed, and the
 * destructor offers it.
 */
#include "settings/AudioSettingsDlg.h"

#include "console/OrgOldMeter.h"
#include "files/OrgFile.h"
#include "foundation/OrgCommandIds.h"
#include "foundation/OrgConfig.h"
#include "foundation/OrgPrompt.h"
#include "foundation/OrgUtil.h"
#include "model/OrgFrameLink.h"
#include "sound/OrgSound.h"

#include <wx/bookctrl.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include <algorithm>

namespace {

// The first device item, meaning no device for the port; itemDevice_ holds an empty name behind
// it.
const char NoDevice[] = "---";

// The organ-wide fine tune goes through the main frame, which shows it on its
// meter and stores it; without a frame only the engine and the store get it.
void ApplyFineTune(int cents)
{
    if (OrgFrameLink* frame = GetOrgFrameLink()) {
        frame->SetFineTune(cents);
        return;
    }
    SetFineTuneCents(cents);
    if (g_orgConfig != nullptr)
        g_orgConfig->SetFineTune(cents);
}

// The filter length the renderer uses now. Only the engine's own copy is
// previewed, so that Cancel leaves the stored setting as it was.
int CurrentFilterLength()
{
    if (theSound != nullptr)
        return theSound->hffLen.load(std::memory_order_relaxed);
    // Without an engine the stored length is shown, and 1 when there is no config either.
    return g_orgConfig != nullptr ? g_orgConfig->GetHFFLen() : 1;
}

void PreviewFilterLength(int length)
{
    // Without an engine nothing is previewed.
    if (theSound != nullptr)
        theSound->hffLen.store(length, std::memory_order_relaxed);
}

// A spin control at least `width` pixels wide, wider when the toolkit needs
// more room for its digits and arrows.
wxSpinCtrl* NarrowSpin(wxWindow* parent, int id, int width, int min, int max, int value)
{
    auto* spin = new wxSpinCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS,
                                min, max, value);
    // Example: a width of 48 with a best width of 70 gives 70; the height stays the toolkit's.
    spin->SetInitialSize(wxSize(std::max(width, spin->GetBestSize().GetWidth()), -1));
    return spin;
}

// A label and its control side by side, both centred vertically and 5 pixels apart.
wxSizer* LabelledRow(wxWindow* page, const wxString& label, wxWindow* control)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(page, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
    row->Add(control, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 5);
    return row;
}

} // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(AudioSettingsDlg, wxPropertySheetDialog)
    EVT_CHOICE(AudioSettingsDlg::IdDeviceChoice + 0, AudioSettingsDlg::OnDeviceChoice)
    EVT_CHOICE(AudioSettingsDlg::IdDeviceChoice + 1, AudioSettingsDlg::OnDeviceChoice)
    EVT_CHOICE(AudioSettingsDlg::IdDeviceChoice + 2, AudioSettingsDlg::OnDeviceChoice)
    EVT_CHOICE(AudioSettingsDlg::IdDeviceChoice + 3, AudioSettingsDlg::OnDeviceChoice)
    EVT_BUTTON(wxID_OK, AudioSettingsDlg::OnOK)
    EVT_SPINCTRL(AudioSettingsDlg::IdFineTune, AudioSettingsDlg::OnFineTune)
    EVT_SPINCTRL(AudioSettingsDlg::IdFilterLength, AudioSettingsDlg::OnFilterLength)
    EVT_COMMAND_RANGE(AudioSettingsDlg::IdCompression, AudioSettingsDlg::IdCompression + 7,
                      wxEVT_CHECKBOX, AudioSettingsDlg::OnReleaseOption)
wxEND_EVENT_TABLE()
// clang-format on

AudioSettingsDlg::AudioSettingsDlg(wxWindow* parent, bool outputsOnly, AudioSettingsHost& host)
    : host_(host)
{
    Create(parent, wxID_ANY, wxGetTranslation("Audio settings"), wxDefaultPosition, wxSize(500, 500),
           wxDEFAULT_DIALOG_STYLE, "dialog");
    CreateButtons(wxOK | wxCANCEL);

    wxBookCtrlBase* book = GetBookCtrl();
    auto* outputs = new wxPanel(book, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
    BuildOutputsPage(outputs);
    book->AddPage(outputs, wxGetTranslation("Audio outputs"));
    // Without this page stereoCheck and the other option controls stay null, and the destructor,
    // OnOK and OnReleaseOption check for that.
    if (!outputsOnly) {
        auto* others = new wxPanel(book, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
        BuildOptionsPage(others);
        book->AddPage(others, wxGetTranslation("Others"));
    }
    LayoutDialog();
    // Sets the size again after LayoutDialog has laid out the pages.
    SetSize(wxSize(500, 500));
    // -1 fills the delay of every port from its chosen device.
    ShowDeviceDelay(-1);
}

AudioSettingsDlg::~AudioSettingsDlg()
{
    // Previews were made and host controls created only when the options page exists, so only then
    // are they undone and released.
    if (stereoCheck != nullptr) {
        // The engine's release flags return to the stored ones: after Cancel that drops the
        // previewed ticks, and after OK the config already holds them.
        if (theSound != nullptr && g_orgConfig != nullptr) {
            theSound->scaleRelease.store(g_orgConfig->GetScaleRelease(), std::memory_order_relaxed);
            theSound->releaseAmp.store(g_orgConfig->GetReleaseAmp(), std::memory_order_relaxed);
        }
        host_.ReleaseVolumeControl();
        host_.ReleasePolyphonyControl();
        // The kept values are those on opening, or those OK stored, so this undoes only previews
        // that were not confirmed.
        ApplyFineTune(keptFineTune);
        PreviewFilterLength(keptFilterLength);
    }
    // reloadNeeded is set only in OnOK, so Cancel never asks, and nothing is asked without a
    // loaded organ.
    if (reloadNeeded && theOrgan != nullptr) {
        const int answer = GetPrompt().ShowMessage(
            wxGetTranslation("Some settings (stereo, loops etc.)\nneed reloading.\n\nReload disposition now?"),
            host_.NameAndVersion(), wxYES_NO | wxICON_QUESTION, this);
        // Reloading runs from the frame's queue, once this dialog is gone.
        if (answer == wxYES)
            if (OrgFrameLink* frame = GetOrgFrameLink())
                frame->PostMenuCommand(OrgCmd::Reload);
    }
}

void AudioSettingsDlg::BuildOutputsPage(wxWindow* page)
{
    wxArrayString items;
    items.Add(NoDevice);
    // items and itemDevice_ stay in step: item i shows itemDevice_[i], with an empty name behind
    // "---".
    itemDevice_.assign(1, wxString());
    if (theSound != nullptr)
        for (const auto& device : theSound->devices) {
            items.Add(device.first);
            itemDevice_.push_back(device.first);
        }
    // Counts "---" and the engine's devices; any item past this is a stored device that is not
    // listed.
    listedItems_ = static_cast<int>(items.size());
    // A stored device that is not listed now (its server is away, its card
    // unplugged) is offered as stored, marked, after the listed ones, and
    // stays chosen until the organist picks another.
    for (int i = 0; i < PortCount; ++i) {
        const wxString stored =
            g_orgConfig != nullptr ? g_orgConfig->GetDefaultSound(i) : wxString();
        // ItemOf also finds devices appended on earlier passes, so two ports that store the same
        // absent device share one item.
        if (stored.empty() || ItemOf(stored) >= 0)
            continue;
        items.Add(wxString::Format(wxGetTranslation("%s (not connected)"), stored));
        itemDevice_.push_back(stored);
    }

    // Three columns: port number, device, and delay with its "ms" label; the header row leaves the
    // first column empty.
    auto* grid = new wxFlexGridSizer(3, 2, 2);
    for (int column = 0; column < 3; ++column)
        grid->AddGrowableCol(column);
    for (const wxString& header : {wxString(), wxGetTranslation("Device:"), wxGetTranslation("Delay:")})
        grid->Add(new wxStaticText(page, wxID_ANY, header), 0, wxALIGN_CENTER);
    for (int i = 0; i < PortCount; ++i) {
        grid->Add(new wxStaticText(page, wxID_ANY, wxString::Format(wxGetTranslation("%d."), i)), 0,
                  wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
        deviceChoice[i] = new wxChoice(page, IdDeviceChoice + i, wxDefaultPosition, wxSize(250, -1), items);
        grid->Add(deviceChoice[i], 0, wxEXPAND | wxALL, 2);
        auto* delay = new wxBoxSizer(wxHORIZONTAL);
        // The range is 1..999 ms; ShowDeviceDelay fills in the value for the chosen device.
        delaySpin[i] = NarrowSpin(page, IdDelaySpin + i, 48, 1, 999, 0);
        delay->Add(delaySpin[i], 0, wxALIGN_CENTER_VERTICAL);
        delay->Add(new wxStaticText(page, wxID_ANY, "ms"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 2);
        grid->Add(delay, 0, wxALIGN_CENTER_VERTICAL);
    }
    auto* border = new wxBoxSizer(wxVERTICAL);
    border->Add(grid, 0, wxEXPAND | wxALL, 5);
    page->SetSizer(border);

    for (int i = 0; i < PortCount; ++i) {
        const wxString stored =
            g_orgConfig != nullptr ? g_orgConfig->GetDefaultSound(i) : wxString();
        // An empty stored name selects "---"; any other name was either listed or appended above.
        const int item = ItemOf(stored);
        if (item >= 0)
            deviceChoice[i]->SetSelection(item);
    }
}

int AudioSettingsDlg::ItemOf(const wxString& stored) const
{
    if (stored.empty())
        return 0;
    // A stored name matches a listed one that differs only outside ASCII;
    // of several, the last in the list.
    for (int item = listedItems_ - 1; item >= 1; --item)
        if (EqualIgnoringNonAscii(itemDevice_[static_cast<size_t>(item)], stored))
            return item;
    // Unlisted stored devices must match exactly.
    for (size_t item = static_cast<size_t>(listedItems_); item < itemDevice_.size(); ++item)
        if (itemDevice_[item] == stored)
            return static_cast<int>(item);
    // Neither listed nor appended; BuildOutputsPage appends a stored name when it gets this.
    return -1;
}

void AudioSettingsDlg::BuildOptionsPage(wxWindow* page)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    // Adds a checkbox with a translated label to the column and returns it.
    const auto check = [&](int id, const char* label) {
        auto* box = new wxCheckBox(page, id, wxGetTranslation(label));
        column->Add(box, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 5);
        return box;
    };
    stereoCheck = check(wxID_ANY, "&Loading stereo");
    compressionCheck = check(IdCompression, "Compressing");
    // Both release checkboxes share IdReleaseOption, and OnReleaseOption reads both of them
    // whichever box sent the event.
    releaseLengthCheck = check(IdReleaseOption, "Release length according to length");
    releaseAmpCheck = check(IdReleaseOption, "Release amplitude according to length");
    multiThreadCheck = check(IdMultiThread, "Use multithread");

    const wxString loops[] = {wxGetTranslation("all"), wxGetTranslation("longest"), wxGetTranslation("first")};
    loopTypeChoice = new wxChoice(page, IdLoopType, wxDefaultPosition, wxDefaultSize, 3, loops);
    column->Add(LabelledRow(page, wxGetTranslation("Multiloop load:"), loopTypeChoice), 0, wxALL, 5);

    // The fine tune on opening is read from the engine, not the store, and the destructor restores
    // it after Cancel.
    keptFineTune = GetFineTuneCents();
    fineTuneSpin = NarrowSpin(page, IdFineTune, 60, -200, 200, keptFineTune);
    column->Add(LabelledRow(page, wxGetTranslation("&Fine-tuning:"), fineTuneSpin), 0, wxALL, 5);

    // Read from the engine's copy as well, for the same restore.
    keptFilterLength = CurrentFilterLength();
    filterLengthSpin = NarrowSpin(page, IdFilterLength, 60, 1, 128, keptFilterLength);
    column->Add(LabelledRow(page, wxGetTranslation("&High-freq. filter:"), filterLengthSpin), 0, wxALL, 5);

    // The host builds these controls, and the destructor hands them back through
    // ReleaseVolumeControl and ReleasePolyphonyControl.
    volumeControl = host_.CreateVolumeControl(page);
    column->Add(LabelledRow(page, wxGetTranslation("&Volume:"), volumeControl), 0, wxALL, 5);
    polyphonyControl = host_.CreatePolyphonyControl(page);
    column->Add(LabelledRow(page, wxGetTranslation("&Poliphony:"), polyphonyControl), 0, wxALL, 5);
    page->SetSizer(column);

    if (g_orgConfig == nullptr)
        return;
    const OrgConfig& config = *g_orgConfig;
    // The initial stereo, compression and loop type values are what OnOK compares against to
    // decide on a reload.
    initialStereo = config.GetStereoEnabled();
    stereoCheck->SetValue(initialStereo);
    initialCompression = config.GetLosslessCompression();
    compressionCheck->SetValue(initialCompression);
    initialLoopType = config.GetLoopType();
    // A stored loop type outside 0..2 leaves the choice with no item; OnOK then reads -1 and
    // stores nothing.
    if (initialLoopType >= 0 && initialLoopType < 3)
        loopTypeChoice->SetSelection(initialLoopType);
    reloadNeeded = false;
    releaseLengthCheck->SetValue(config.GetScaleRelease());
    releaseAmpCheck->SetValue(config.GetReleaseAmp());
    multiThreadCheck->SetValue(config.GetMultiThread());
}

void AudioSettingsDlg::ShowDeviceDelay(int port)
{
    // A port out of range, such as the constructor's -1, means every port.
    const int first = port >= 0 && port < PortCount ? port : 0;
    const int last = port >= 0 && port < PortCount ? port : PortCount - 1;
    for (int i = first; i <= last; ++i) {
        const int selection = deviceChoice[i]->GetSelection();
        // A port on "---", or with no item, keeps its spin as it is.
        if (selection < 1)
            continue;
        const int stored =
            g_orgConfig != nullptr
                ? g_orgConfig->GetSoundDeviceValue(itemDevice_[static_cast<size_t>(selection)])
                : 0;
        // A stored delay of 0 shows DefaultDelay, and shownDelay_ keeps what was shown so OnOK can
        // tell whether the organist changed it.
        shownDelay_[i] = stored != 0 ? stored : DefaultDelay;
        delaySpin[i]->SetValue(shownDelay_[i]);
    }
}

void AudioSettingsDlg::OnDeviceChoice(wxCommandEvent& event)
{
    // The choice's id less IdDeviceChoice is its port.
    ShowDeviceDelay(event.GetId() - IdDeviceChoice);
}

int AudioSettingsDlg::FindDuplicate(int& later) const
{
    // Returns the first port whose device a later port also has, with that later port in later;
    // ports on "---" never count. Example: ports 0 and 2 both on item 3 give 0 with later = 2.
    // When every chosen device differs, it returns -1 and leaves later unchanged.
    for (int i = 0; i < PortCount - 1; ++i) {
        const int selection = deviceChoice[i]->GetSelection();
        if (selection < 1)
            continue;
        for (int j = i + 1; j < PortCount; ++j) {
            if (deviceChoice[j]->GetSelection() == selection) {
                later = j;
                return i;
            }
        }
    }
    return -1;
}

void AudioSettingsDlg::OnOK(wxCommandEvent& event)
{
    int later = -1;
    // Returning without Skip keeps the dialog open, with the focus on the later of the two ports.
    if (FindDuplicate(later) >= 0) {
        focusedPort = later;
        deviceChoice[later]->SetFocus();
        GetPrompt().ShowMessage(wxGetTranslation("Can not open the same audio output more than once!"),
                                wxGetTranslation("Duplicated audio open"), wxOK | wxICON_ERROR | wxCENTRE,
                                this);
        return;
    }
    // Without a config the dialog closes having stored nothing.
    if (g_orgConfig == nullptr) {
        event.Skip();
        return;
    }
    OrgConfig& config = *g_orgConfig;
    for (int i = 0; i < PortCount; ++i) {
        const int selection = deviceChoice[i]->GetSelection();
        if (selection < 1) {
            // A port with no device has its stored default removed rather than set to an empty
            // name.
            config.DeleteDefaultSound(i);
            continue;
        }
        const wxString device = itemDevice_[static_cast<size_t>(selection)];
        config.SetDefaultSound(i, device);
        // A device kept while it is not listed keeps its delay as stored
        // unless the organist set another.
        if (selection < listedItems_ || delaySpin[i]->GetValue() != shownDelay_[i])
            config.SetSoundDeviceValue(device, delaySpin[i]->GetValue());
    }

    // Only with the options page. The engine's current fine tune and filter length become the kept
    // values, so the destructor's restore keeps what is stored here.
    if (stereoCheck != nullptr) {
        keptFineTune = GetFineTuneCents();
        keptFilterLength = CurrentFilterLength();
        config.SetFineTune(keptFineTune);
        config.SetHFFLen(keptFilterLength);
        config.SetStereoEnabled(stereoCheck->GetValue());
        config.SetLosslessCompression(compressionCheck->GetValue());
        config.SetScaleRelease(releaseLengthCheck->GetValue());
        config.SetReleaseAmp(releaseAmpCheck->GetValue());
        config.SetMultiThread(multiThreadCheck->GetValue());
        // A stored loop type the choice does not offer stays as it is
        // until the organist picks one.
        const int loopType = loopTypeChoice->GetSelection();
        if (loopType >= 0)
            config.SetLoopType(loopType);
        // Compared with the values on opening; a loop type left without an item never asks for a
        // reload.
        reloadNeeded = stereoCheck->GetValue() != initialStereo ||
                       compressionCheck->GetValue() != initialCompression ||
                       (loopType >= 0 && loopType != initialLoopType);
    }
    // Lets the sheet's own OK handling close the dialog.
    event.Skip();
}

void AudioSettingsDlg::OnReleaseOption(wxCommandEvent&)
{
    // The options page may be absent. The flags are previewed on the engine only, and the
    // destructor resets them from the config.
    if (theSound == nullptr || releaseLengthCheck == nullptr)
        return;
    theSound->scaleRelease.store(releaseLengthCheck->GetValue(), std::memory_order_relaxed);
    theSound->releaseAmp.store(releaseAmpCheck->GetValue(), std::memory_order_relaxed);
}

void AudioSettingsDlg::OnFineTune(wxSpinEvent& event)
{
    // Applied at once, through the frame when there is one; the destructor restores keptFineTune
    // unless OK has refreshed it.
    ApplyFineTune(event.GetPosition());
}

void AudioSettingsDlg::OnFilterLength(wxSpinEvent& event)
{
    // Only the engine's copy changes until OK stores it.
    PreviewFilterLength(event.GetPosition());
}
