#include "app/AudioChecker.h"

#include "app/OrgFrame.h"
#include "foundation/OrgConfig.h"
#include "foundation/OrgPrompt.h"
#include "foundation/OrgTrace.h"
#include "foundation/OrgUtil.h"
#include "sound/OrgSound.h"
#include "sound/OutputLookout.h"

#include <RtAudio.h>
#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>

namespace {

// Checks between two tries of a listed device that did not open, while no
// port plays.
constexpr int SilentRetryChecks = 5;

wxString ConfiguredDevice(int port)
{
    return g_orgConfig != nullptr ? g_orgConfig->GetDefaultSound(port) : wxString();
}

// The check and the missing list use one comparison, so that a device the
// list shows as missing is never one the engine would open.
bool Listed(const OrgSound& sound, const wxString& name)
{
    if (sound.devices.count(name) != 0)
        return true;
    for (const auto& entry : sound.devices)
        if (EqualIgnoringNonAscii(entry.first, name))
            return true;
    return false;
}

// Whether `port` has a chosen device and does not play on it: closed, or a
// default output standing in for it.
bool ChosenNotOpen(const OrgSound& sound, int port)
{
    return !ConfiguredDevice(port).empty() &&
           (sound.backends[port].kind == 0 || sound.backends[port].standIn);
}

} // namespace

bool OrgSound::AllDevicesPresent(bool relist)
{
    if (relist) {
        try {
            EnumAudioDevices();
        } catch (const RtAudioError&) {
            // What could be listed stays listed; the rest counts as missing.
        }
    }
    for (int port = 0; port < PortCount; ++port) {
        const wxString name = ConfiguredDevice(port);
        if (!name.empty() && !Listed(*this, name))
            return false;
    }
    return true;
}

void OrgSound::CheckLostSound()
{
    if (checkingSound || portsChanging > 0)
        return;
    checkingSound = true;
    const wxString lost = FollowStreams();
    bool tell = false;
    if (!lost.empty()) {
        // A lost stream renders nothing more.
        openPorts = PlayingPorts();
        tell = !soundLossTold;
        soundLossTold = true;
        if (tell)
            WriteTrace("Sound lost on " + lost);
        // Back once the device is listed again; the stream's connections,
        // kept from before it was lost, come back with it.
        AllDevicesPresent(true);
        if (Listed(*this, lost)) {
            RestartSound();
            // The organist let go of nothing: the keys still held on the
            // devices that stayed sound on (a device that went lets its
            // keys go as it goes).
            SoundHeldKeys();
            WriteTrace(wxString::Format("Sound restarted on %s: %d ports open", lost,
                                        openPorts.load()));
        }
    } else if (soundLossTold && !tellingLoss && openPorts > 0 && StreamsHaveRun()) {
        soundLossTold = false;
    }
    if (lost.empty())
        ReopenChosenOutputs();
    checkingSound = false;
    if (!tell)
        return;
    // Told from the frame's queue rather than from inside the timer that
    // runs this check: the toolkit runs no timer again while its own
    // handler is still on the stack, so a box shown there would hold the
    // check, and the sound, until it was answered.
    tellingLoss = true;
    const auto tellLoss = [lost] {
        GetPrompt().ShowMessage(_("Audio device(s) not found in the system:") + "\n" + lost,
                                _("Message"), wxOK | wxCENTRE);
        if (theSound != nullptr)
            theSound->tellingLoss = false;
    };
    if (OrgFrame* frame = GetMainFrame())
        frame->CallAfter(tellLoss);
    else
        tellLoss();
}

void OrgSound::ReopenChosenOutputs()
{
    bool missing = false;
    for (int port = 0; port < PortCount; ++port) {
        if (ChosenNotOpen(*this, port))
            missing = true;
        else
            reopenTried[port] = false;
    }
    if (!outputsWanted || !missing) {
        outputLookout.reset();
        return;
    }
    if (!outputLookout)
        outputLookout = std::make_shared<OutputLookout>();
    std::optional<OutputListing> listing = outputLookout->Take();
    outputLookout->Ask();
    if (!listing)
        return;
    TakeDevices(*listing);
    // Each device is tried once as it comes: while other ports play, one
    // that is listed and still does not open waits for the organist (Panic,
    // OK in the audio settings) or for its next return, rather than having
    // every port closed and opened again each second. While nothing plays
    // (a lone output whose client's thread started late on a busy machine)
    // a restart breaks no sound, so it is tried again every few checks.
    const bool silent = openPorts.load() == 0;
    silentChecks = silent ? silentChecks + 1 : 0;
    const bool again = silent && silentChecks >= SilentRetryChecks;
    wxString back;
    for (int port = 0; port < PortCount; ++port) {
        if (!ChosenNotOpen(*this, port))
            continue;
        const wxString name = ConfiguredDevice(port);
        if (!Listed(*this, name)) {
            reopenTried[port] = false;
        } else if (!reopenTried[port] || again) {
            reopenTried[port] = true;
            back += back.empty() ? name : ", " + name;
        }
    }
    if (back.empty())
        return;
    silentChecks = 0;
    WriteTrace("Audio device listed again: " + back);
    RestartSound(PortFailures::Quiet);
    // As after a lost stream: keys held on the devices that stayed sound.
    SoundHeldKeys();
    WriteTrace(wxString::Format("Sound restarted on %s: %d ports open", back, openPorts.load()));
}

// clang-format off
wxBEGIN_EVENT_TABLE(AudioChecker, wxDialog)
    EVT_TIMER(AudioChecker::IdTimer, AudioChecker::OnTimer)
    EVT_BUTTON(AudioChecker::IdContinue, AudioChecker::OnButton)
    EVT_BUTTON(AudioChecker::IdSetup, AudioChecker::OnButton)
    EVT_CLOSE(AudioChecker::OnClose)
wxEND_EVENT_TABLE()
// clang-format on

wxIMPLEMENT_CLASS(AudioChecker, wxDialog);

AudioChecker::AudioChecker(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, _("Checking audio devices..."), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    gauge_ = new wxGauge(this, IdGauge, 1);
    gauge_->Pulse();
    top->Add(gauge_, 0, wxEXPAND | wxALL, 5);
    top->Add(new wxStaticText(this, wxID_ANY, _("Audio device(s) not found in the system:")), 0,
             wxALIGN_LEFT | wxALL, 5);
    for (auto*& line : lines_) {
        line = new wxStaticText(this, wxID_ANY, wxString());
        top->Add(line, 0, wxEXPAND | wxALL, 5);
    }
    top->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, 5);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, IdSetup, _("Setup...")), 0, wxALL, 5);
    buttons->Add(new wxButton(this, IdContinue, _("Continue")), 0, wxALL, 5);
    top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL);

    UpdateMissingList();
    timer_.SetOwner(this, IdTimer);
    SetSizer(top);
    CentreOnParent(wxBOTH);
}

AudioChecker::~AudioChecker()
{
    timer_.Stop();
}

wxString AudioChecker::Line(int i) const
{
    return i >= 0 && i < 4 ? lines_[i]->GetLabel() : wxString();
}

void AudioChecker::UpdateMissingList()
{
    int next = 0;
    for (int port = 0; port < OrgSound::PortCount; ++port) {
        const wxString name = ConfiguredDevice(port);
        if (!name.empty() && (theSound == nullptr || !Listed(*theSound, name)))
            lines_[next++]->SetLabel(name);
    }
    for (; next < 4; ++next)
        lines_[next]->SetLabel(wxString());
}

void AudioChecker::Tick()
{
    gauge_->Pulse();
    gauge_->Pulse();
    if (countdown_ - 1 >= 0) {
        --countdown_;
        return;
    }
    countdown_ = RecheckTicks;
    // A device that appeared leaves the list as shown: the user decides.
    if (theSound != nullptr && !theSound->AllDevicesPresent(true))
        UpdateMissingList();
}

void AudioChecker::OnTimer(wxTimerEvent&)
{
    Tick();
}

void AudioChecker::OnButton(wxCommandEvent& event)
{
    setup_ = event.GetId() == IdSetup;
    EndModal(0);
}

void AudioChecker::OnClose(wxCloseEvent&)
{
    timer_.Stop();
    EndModal(0);
}

int RunAudioCheck()
{
    if (theSound == nullptr || theSound->AllDevicesPresent(true))
        return wxID_OK;
    AudioChecker dialog(GetMainFrame());
    dialog.StartTimer();
    dialog.ShowModal();
    dialog.StopTimer();
    return dialog.SetupChosen() ? wxID_SETUP : wxID_OK;
}
