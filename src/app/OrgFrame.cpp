/*
 * Runs the main window: it builds the console panel, menu bar and toolbar meters, receives the
 * events other parts post to the main-frame target, and dispatches menu commands through the event
 * table. Two timers drive background work: the real-time timer drains posted events and checks for
 * lost sound streams at most once a second, and the save timer writes organ settings after
 * SetModified or MarkModified starts it. The loading_ flag holds back MIDI draining, file opening
 * and the sound check while a load runs, and closing_ stops the sound check once the window
 * closes. The frame publishes itself through GetMainFrame and the frame link, and withdraws both
 * in its destructor.
 */
#include "app/OrgFrame.h"

#include "app/FrameMenuCommand.h"
#include "app/OrgAppHooks.h"
#include "app/OrgLoadSteps.h"
#include "sound/OrgEventReceivers.h"
#include "sound/OrgEvents.h"
#include "console/OrgMainMenu.h"
#include "console/OrgTuneList.h"
#include "app/OrgVersion.h"
#include "foundation/ShowErrorBox.h"
#include "app/wxSplashScreenModal.h"
#include "console/wxGaugeAudio.h"
#include "console/OrgSetzer.h"
#include "console/ExFrame.h"
#include "console/ExFrameList.h"
#include "console/OrgFrameMeters.h"
#include "console/OrgTransMeter.h"
#include "console/PelmorPanel.h"
#include "files/DispoEdLink.h"
#include "files/OrgFile.h"
#include "foundation/OrgClock.h"
#include "foundation/OrgCommandIds.h"
#include "foundation/OrgConfig.h"
#include "foundation/OrgPrompt.h"
#include "foundation/MidiLcd.h"
#include "app/MidiLogDlg.h"
#include "model/OrgEnclosure.h"
#include "sound/OrgSound.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/splash.h>

namespace {
// Set by the constructor and cleared by the destructor only while it still points at that frame,
// so GetMainFrame answers null before the first frame and after it is gone.
OrgFrame* mainFrame = nullptr;

// A modal dialog takes the keyboard, often without the window losing it
// (always without a window manager): a function key held when it begins is
// let go in the dialog, where the console never sees it. So it is let go now.
class ReleaseKeysForDialogs final : public wxModalDialogHook {
public:
    // Registration makes wxWidgets call Enter before every modal dialog shows, for as long as this
    // object lives; the destructor unregisters it.
    explicit ReleaseKeysForDialogs(PelmorPanel* console) : console_(console) { Register(); }
    ~ReleaseKeysForDialogs() override { Unregister(); }
    ReleaseKeysForDialogs(const ReleaseKeysForDialogs&) = delete;
    ReleaseKeysForDialogs& operator=(const ReleaseKeysForDialogs&) = delete;

protected:
    int Enter(wxDialog*) override
    {
        console_->ReleasePcKeys();
        // wxID_NONE lets the dialog go on to show as usual.
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}

private:
    PelmorPanel* console_;
};
} // namespace

OrgFrame* GetMainFrame()
{
    return mainFrame;
}

// clang-format off
wxBEGIN_EVENT_TABLE(OrgFrame, wxFrame)
    ORG_EVENT(EVT_ORG_AUDIO_LEVELS, OrgFrame::OnLevelsEvent)
    ORG_EVENT(EVT_ORG_OPEN_FILE, OrgFrame::OnOpenFileEvent)
    ORG_EVENT(EVT_ORG_SETZER_SET, OrgFrame::OnMidiSetzerSet)
    ORG_EVENT(EVT_ORG_ERROR, OrgFrame::OnPostedError)
    ORG_EVENT(EVT_ORG_SET_TITLE, OrgFrame::OnSetTitleEvent)
    ORG_EVENT(EVT_ORG_MIDI_INPUT, OrgFrame::OnMidiInput)
    ORG_EVENT(EVT_ORG_SETZER_SELECT, OrgFrame::OnSetzerCommandEvent)
    ORG_EVENT(EVT_ORG_CRESCENDO_CHANGED, OrgFrame::OnCrescendoEvent)
    ORG_EVENT(EVT_ORG_MAIN_VOLUME, OrgFrame::OnVolumeEvent)
    ORG_EVENT(EVT_ORG_CRESCENDO_APPLY, OrgFrame::OnCrescendoSetEvent)
    ORG_EVENT_RANGE(OrgCmd::EnclosureMeterFirst, OrgCmd::EnclosureMeterLast,
                    EVT_ORG_ENCLOSURE_REVERSE, OrgFrame::OnEnclosureMeter)
    ORG_EVENT(EVT_ORG_FINETUNE, OrgFrame::OnFineTuneEvent)

    EVT_MENU_OPEN(OrgFrame::OnMenuOpen)
    EVT_UPDATE_UI_RANGE(OrgCmd::FirstId, OrgCmd::LastId, OrgFrame::OnUpdateUI)
    EVT_MOVE(OrgFrame::OnMove)
    EVT_MAXIMIZE(OrgFrame::OnMaximize)
    EVT_SIZE(OrgFrame::OnSize)
    EVT_KEY_DOWN(OrgFrame::OnKey)
    EVT_KEY_UP(OrgFrame::OnKey)
    EVT_CHAR(OrgFrame::OnKey)
    EVT_ACTIVATE(OrgFrame::OnActivate)
    EVT_CLOSE(OrgFrame::OnCloseWindow)
    EVT_IDLE(OrgFrame::OnIdle)

    EVT_MENU_RANGE(OrgCmd::Open, OrgCmd::OpenManaged, OrgFrame::OnOpenFile)
    EVT_MENU_RANGE(OrgCmd::OldRecentFirst, OrgCmd::OldRecentLast, OrgFrame::OnOpenFile)
    EVT_MENU_RANGE(OrgCmd::RecentFirst, OrgCmd::RecentLast, OrgFrame::OnOpenFile)
    EVT_MENU(OrgCmd::Reload, OrgFrame::OnReload)
    EVT_MENU(OrgCmd::Revert, OrgFrame::OnRevert)
    EVT_MENU(OrgCmd::Close, OrgFrame::OnCloseOrgan)
    EVT_MENU(OrgCmd::Properties, OrgFrame::OnProperties)
    EVT_MENU(OrgCmd::ToggleAutoSave, OrgFrame::OnToggleAutoSave)
    EVT_MENU(OrgCmd::CreatePipes, OrgFrame::OnCreatePipes)
    EVT_MENU(OrgCmd::SaveRegistration, OrgFrame::OnSaveRegistration)
    EVT_MENU(OrgCmd::LoadRegistration, OrgFrame::OnLoadRegistration)
    EVT_MENU(OrgCmd::Exit, OrgFrame::OnExit)
    EVT_MENU(OrgCmd::SetzerSet, OrgFrame::OnSetzerSet)
    EVT_MENU(OrgCmd::SetzerSetOff, OrgFrame::OnSetzerSetOff)
    EVT_MENU(OrgCmd::SetzerPanel, OrgFrame::OnSetzerPanel)
    EVT_MENU(OrgCmd::SetzerNext, OrgFrame::OnSetzerCommand)
    EVT_MENU(OrgCmd::SetzerPrevious, OrgFrame::OnSetzerCommand)
    EVT_MENU(OrgCmd::SetzerPlus1, OrgFrame::OnSetzerCommand)
    EVT_MENU(OrgCmd::SetzerPlus10, OrgFrame::OnSetzerCommand)
    EVT_MENU(OrgCmd::SetzerPlus100, OrgFrame::OnSetzerCommand)
    EVT_MENU(OrgCmd::SetzerMinus1, OrgFrame::OnSetzerCommand)
    EVT_MENU(OrgCmd::SetzerMinus10, OrgFrame::OnSetzerCommand)
    EVT_MENU(OrgCmd::SetzerMinus100, OrgFrame::OnSetzerCommand)
    EVT_MENU(OrgCmd::GeneralMain, OrgFrame::OnSetzerCommand)
    EVT_MENU(OrgCmd::GeneralClear, OrgFrame::OnSetzerCommand)
    EVT_MENU(OrgCmd::SetzerFixGeneral, OrgFrame::OnSetzerCommand)
    EVT_MENU(OrgCmd::SetzerDeleteDigit, OrgFrame::OnSetzerCommand)
    EVT_MENU_RANGE(OrgCmd::SetzerDigitFirst, OrgCmd::SetzerDigitLast, OrgFrame::OnSetzerCommand)
    EVT_MENU_RANGE(OrgCmd::SetzerBlockFirst, OrgCmd::SetzerBlockLast, OrgFrame::OnSetzerCommand)
    EVT_MENU(OrgCmd::SetzerSettings, OrgFrame::OnSetzerSettings)
    EVT_MENU(OrgCmd::CrescSettings, OrgFrame::OnCrescSettings)
    EVT_MENU(OrgCmd::CrescPlus1, OrgFrame::OnCrescStep)
    EVT_MENU(OrgCmd::CrescMinus1, OrgFrame::OnCrescStep)
    EVT_MENU(OrgCmd::CrescOut, OrgFrame::OnCrescOut)
    EVT_MENU(OrgCmd::MidiLog, OrgFrame::OnMidiLog)
    EVT_MENU(OrgCmd::Intonation, OrgFrame::OnIntonation)
    EVT_MENU(OrgCmd::ObjectIntonation, OrgFrame::OnObjectIntonation)
    EVT_MENU(OrgCmd::DispositionEditor, OrgFrame::OnDispositionEditor)
    EVT_MENU(OrgCmd::Balances, OrgFrame::OnBalances)
    EVT_MENU_RANGE(OrgCmd::TuningFirst, OrgCmd::TuningLast, OrgFrame::OnTuningSystem)
    EVT_MENU_RANGE(OrgCmd::ShortOctaveFirst, OrgCmd::ShortOctaveLast, OrgFrame::OnShortOctave)
    EVT_MENU(OrgCmd::ViewNormal, OrgFrame::OnViewMode)
    EVT_MENU(OrgCmd::ViewDivided, OrgFrame::OnViewMode)
    EVT_MENU(OrgCmd::ViewCompact, OrgFrame::OnViewMode)
    EVT_MENU(OrgCmd::ShowEnclosurePedals, OrgFrame::OnViewOption)
    EVT_MENU(OrgCmd::ShowManuals, OrgFrame::OnViewOption)
    EVT_MENU(OrgCmd::ShowDivisionals, OrgFrame::OnViewOption)
    EVT_MENU(OrgCmd::ZoomOriginal, OrgFrame::OnPanelMenu)
    EVT_MENU(OrgCmd::ZoomFit, OrgFrame::OnPanelMenu)
    EVT_MENU(OrgCmd::SkinLock, OrgFrame::OnPanelMenu)
    EVT_MENU(OrgCmd::NoSkin, OrgFrame::OnPanelMenu)
    EVT_MENU_RANGE(OrgCmd::PanelFirst, OrgCmd::PanelLast, OrgFrame::OnPanelMenu)
    EVT_MENU_RANGE(OrgCmd::LayoutFirst, OrgCmd::LayoutLast, OrgFrame::OnLayoutMenu)
    EVT_MENU(OrgCmd::Panic, OrgFrame::OnPanic)
    EVT_MENU(OrgCmd::Record, OrgFrame::OnRecord)
    EVT_MENU(OrgCmd::BassCoupler, OrgFrame::OnBassDiscantCoupler)
    EVT_MENU(OrgCmd::DiscantCoupler, OrgFrame::OnBassDiscantCoupler)
    EVT_MENU(OrgCmd::CouplerSettings, OrgFrame::OnCouplerSettings)
    EVT_MENU(OrgCmd::ModifyDispositions, OrgFrame::OnDispositionsSettings)
    EVT_MENU_RANGE(OrgCmd::DispositionFirst, OrgCmd::DispositionLast, OrgFrame::OnDispositionMenu)
    EVT_MENU(OrgCmd::MidiSettings, OrgFrame::OnMidiSettings)
    EVT_MENU(OrgCmd::AudioSettings, OrgFrame::OnAudioSettings)
    EVT_MENU(OrgCmd::ReverbSettings, OrgFrame::OnReverbSettings)
    EVT_MENU(OrgCmd::Preferences, OrgFrame::OnPreferences)
    EVT_MENU(OrgCmd::StopSettings, OrgFrame::OnStopSettings)
    EVT_MENU(OrgCmd::TuneSettings, OrgFrame::OnTuneSettings)
    EVT_MENU_RANGE(OrgCmd::LanguageHungarian, OrgCmd::LanguageGerman, OrgFrame::OnLanguage)
    EVT_MENU(OrgCmd::About, OrgFrame::OnAbout)
    EVT_MENU(OrgCmd::WaveDump, OrgFrame::OnWaveDump)
wxEND_EVENT_TABLE()
// clang-format on

OrgFrame::OrgFrame(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                   const wxSize& size, long style)
    : wxFrame(parent, id, title, pos, size, style, "frame"), saveTimer_(this), realTimeTimer_(this)
{
    // Cleared first so that the first PostError is not held back.
    errorPending_.Clear();
    // From here on GetMainFrame answers this frame, even while the rest of it is still being
    // built.
    mainFrame = this;
    SetOrgFrameLink(this);
    Bind(wxEVT_TIMER, &OrgFrame::OnSaveTimer, this, saveTimer_.GetId());

    wxIcon icon;
    // The window icon is the splash picture scaled down to 48 by 48 pixels.
    icon.CopyFromBitmap(wxBitmap(SplashPicture().Scale(48, 48, wxIMAGE_QUALITY_HIGH)));
    SetIcon(icon);

    // Freed again as the last step of the destructor.
    LoadGaugePicture();
    panel_ = new PelmorPanel(this);
    // Needs the console panel, so it comes right after it; from now on a modal dialog releases the
    // console's held PC keys.
    modalKeysHook_ = std::make_unique<ReleaseKeysForDialogs>(panel_);
    // Before the menu, whose "&Tuning systems" lists it.
    tuneList_ = std::make_unique<OrgTuneList>();
    mainMenu_ = std::make_unique<OrgMainMenu>(false);
    // The frame takes over the menu bar built by the menu object.
    SetMenuBar(mainMenu_->TakeMenuBar());
    // Must precede the configuration block below, which reaches the transpose and fine-tune meters
    // through FrameMeters().
    CreateFrameMeters(this);
    lastChosenFolder_ = wxGetCwd();
    SetClientSize(880, 495);
    Centre(wxBOTH);

    // Without a configuration the meters and the engine keep their own starting values.
    if (g_orgConfig != nullptr) {
        SetFineTune(g_orgConfig->GetFineTune());
        if (OrgTransMeter* transpose = FrameMeters().transpose)
            transpose->Update(g_orgConfig->GetTranspose());
        if (theSound != nullptr)
            theSound->hffLen.store(g_orgConfig->GetHFFLen(), std::memory_order_relaxed);
    }
    UpdateTitle();
    // From now on events posted to the MainFrame target reach this frame's handlers.
    RegisterEventReceiver(OrgEventTarget::MainFrame, this);
    Bind(wxEVT_TIMER, &OrgFrame::OnRealTimeTimer, this, realTimeTimer_.GetId());
    // Ticks every RealTimeDrainMs milliseconds until the destructor stops it.
    realTimeTimer_.Start(RealTimeDrainMs);

    wxFocusEvent focus(wxEVT_SET_FOCUS, 0);
    // Queued rather than sent, so the console panel handles the focus event once the event loop
    // runs.
    panel_->GetEventHandler()->AddPendingEvent(focus);
}

OrgFrame::~OrgFrame()
{
    // Stopped first so no timer tick drains events or checks the sound while the frame is torn
    // down.
    realTimeTimer_.Stop();
    UnregisterEventReceiver(OrgEventTarget::MainFrame, this);
    DestroyMidiLog();
    // A running save timer means unsaved changes: they are written now, before the organ closes.
    if (IsSaveTimerRunning()) {
        StopSaveTimer();
        SaveOrganSettings();
    }
    CloseOrgan();
    // Stopped again after CloseOrgan so no save fires against a closed organ.
    StopSaveTimer();
    // The global organ pointer is cleared only when it still refers to this frame's organ.
    if (organ_ != nullptr && theOrgan == organ_.get())
        theOrgan = nullptr;
    if (GetOrgFrameLink() == this)
        SetOrgFrameLink(nullptr);
    if (mainFrame == this)
        mainFrame = nullptr;
    tuneList_.reset();
    FreeGaugePicture();
}

void OrgFrame::UpdateTitle()
{
    if (theOrgan != nullptr)
        SetTitle("Pelmora - " + theOrgan->ChurchName);
    else
        SetTitle(NameAndVersionText());
}

void OrgFrame::SetModified(bool modified, bool saveNow)
{
    if (theOrgan == nullptr)
        return;
    theOrgan->SettingsModified = modified;
    // Clearing the flag never saves; setting it either saves at once, cancelling a pending timed
    // save, or starts the save timer, whose ticks call CheckSaveTimer.
    if (!modified)
        return;
    if (saveNow) {
        StopSaveTimer();
        SaveOrganSettings();
    } else {
        StartSaveTimer();
    }
}

void OrgFrame::MarkModified()
{
    // Marks the organ modified and leaves the saving to the save timer.
    SetModified(true, false);
}

void OrgFrame::OnRealTimeTimer(wxTimerEvent&)
{
    DrainRealTimeEvents();
    // The sound's device check: a stream whose server went away comes back
    // once its device is there again. Not while an organ loads: the load
    // holds the MIDI input back and builds the model a restart would touch.
    // Not once the window closes: the program ends with it, and the streams
    // of a server that did not answer the close were let go, not lost.
    const int64_t now = GetClock().NowMs();
    // Throttled to one check per second: after a check at 5000 ms, ticks at 5400 and 5900 skip it
    // and the first tick at 6000 ms or later runs it.
    if (theSound != nullptr && !loading_ && !closing_ && now - soundCheckMs_ >= 1000) {
        soundCheckMs_ = now;
        theSound->CheckLostSound();
    }
}

void OrgFrame::OnSaveTimer(wxTimerEvent&)
{
    CheckSaveTimer();
}

wxWindow* OrgFrame::GetEnclosureMeter(int index) const
{
    // Indexes outside the meter array answer null, the same as a slot with no meter.
    return index >= 0 && index < OrgCmd::EnclosureMeterCount ? enclosureMeters_[index] : nullptr;
}

void OrgFrame::CreateEnclosureMeters()
{
    // Old meters are destroyed first, so a reload or a closed organ leaves no stale meters behind.
    for (wxWindow*& meter : enclosureMeters_) {
        if (meter != nullptr)
            meter->Destroy();
        meter = nullptr;
    }
    ResetEnclosureMeterPlace();
    if (theOrgan == nullptr || theSound == nullptr)
        return;
    // Bounded both by the declared count and by the enclosures that exist: if NumberOfEnclosures
    // says 5 but only 3 enclosure objects are present and the meter array holds at least 3, three
    // meters are made.
    const int count = std::min<int>(theOrgan->NumberOfEnclosures, OrgCmd::EnclosureMeterCount);
    for (int i = 0; i < count && i < static_cast<int>(theOrgan->Enclosures.size()); ++i) {
        const wxString tip = wxString::Format(_("Enclosure %d"), i + 1) + " (" +
                             theOrgan->Enclosures[i]->GetPlainName() + ")";
        // Meter 0 gets the label "1." and the tool tip "Enclosure 1 (name)"; a hook answering null
        // leaves the slot empty.
        enclosureMeters_[i] = AppHooks().createEnclosureMeter(this, OrgCmd::EnclosureMeter(i),
                                                              wxString::Format("%d.", i + 1), tip);
    }
    // Brings the new meters to the enclosures' current positions at once.
    UpdateEnclosureMeters();
}

void OrgFrame::UpdateEnclosureMeters()
{
    // The meters, the console's displays and level commands follow every enclosure.
    if (theOrgan == nullptr || loading_)
        return;
    for (size_t i = 0; i < theOrgan->Enclosures.size(); ++i) {
        const auto& enclosure = theOrgan->Enclosures[i];
        if (enclosure == nullptr)
            continue;
        // Enclosures past the meter array get a null meter from GetEnclosureMeter.
        ShowEnclosureMeter(GetEnclosureMeter(static_cast<int>(i)), enclosure->GetPosition(),
                           enclosure->midiInputNumber);
        LcdShowEnclosure(enclosure->midiInputNumber - 1, enclosure->GetPosition());
        if (theSound != nullptr)
            theSound->analogBits.SendOutCommands(enclosure->midiInputNumber + 1);
    }
}

void OrgFrame::PostMenuCommand(int id)
{
    // wxQueueEvent takes the heap event and runs it later from the event loop, unlike
    // RunMenuCommand, which runs it before returning.
    wxQueueEvent(this, new wxCommandEvent(wxEVT_MENU, id));
}

void OrgFrame::PostMenuCommandWithString(int id, const wxString& text)
{
    auto* event = new wxCommandEvent(wxEVT_MENU, id);
    event->SetString(text);
    wxQueueEvent(this, event);
}

void OrgFrame::UpdatePanelMenus()
{
    GetMainMenu().UpdatePanelMenus();
}

void OrgFrame::RunMenuCommand(int id)
{
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(this);
    // Processed at once through this frame's own handlers, as if the menu item had been chosen.
    ProcessWindowEvent(event);
}

// The global-scope qualifier calls the free function of the same name rather than this member.
void OrgFrame::SetSetzerNumber(int number, bool displayOnly)
{
    ::SetSetzerNumber(number, displayOnly);
}

void OrgFrame::ShowPanel(int index)
{
    // Without an organ or with no showSkin hook installed, nothing is shown and the frame itself
    // comes back.
    wxWindow* shown = theOrgan != nullptr && AppHooks().showSkin ? AppHooks().showSkin(index) : nullptr;
    if (panel_ != nullptr)
        panel_->SetDividedScreen(0);
    // The frame hides behind a shown skin only while no disposition editor link exists; otherwise
    // it stays up and remains the application's top window.
    if (shown != nullptr && GetDispoEdLink() == nullptr) {
        Hide();
        wxTheApp->SetTopWindow(shown);
    } else {
        Show();
        wxTheApp->SetTopWindow(this);
    }
}

void OrgFrame::PostError(const wxString& text)
{
    // Routed through errorPending_, which OnPostedError clears once the error box has closed.
    errorPending_.PostOnce([&] {
        OrgEvent event(EVT_ORG_ERROR, 0);
        event.SetString(text);
        return PostOrgEvent(OrgEventTarget::MainFrame, event);
    });
}

void OrgFrame::UpdateLayoutsMenu()
{
    if (mainMenu_)
        mainMenu_->UpdateLayoutsMenu();
}

void OrgFrame::OnPostedError(OrgEvent& event)
{
    ShowErrorBox(event.GetString());
    // Cleared only after the box returns, so the pending state covers the whole time the box is
    // up.
    errorPending_.Clear();
}

void OrgFrame::OnMidiLog(wxCommandEvent&)
{
    ShowMidiLog(this);
}

void OrgFrame::OnMidiInput(OrgEvent&)
{
    // Not into a half-built model: the drain runs when the load has returned.
    if (loading_) {
        // The flag records that a drain was skipped during the load.
        midiDrainDeferred_ = true;
        return;
    }
    AppHooks().drainMidiInput();
}

void OrgFrame::OnMidiSetzerSet(OrgEvent&)
{
    ChooseMenuItem(this, OrgCmd::SetzerSet);
}

bool OrgFrame::CanOpenFileNow() const
{
    // While a modal dialog (or the progress dialog) is up, the request would
    // pull the organ from under it. GTK's modal dialogs do not disable their
    // parent, so they are looked for as well.
    if (!IsEnabled() || loading_)
        return false;
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog != nullptr && dialog->IsModal())
            return false;
    return true;
}

void OrgFrame::OnOpenFileEvent(OrgEvent& event)
{
    // A request that comes while a dialog or a load is in progress is dropped, not queued.
    if (!CanOpenFileNow())
        return;
    // A remembered disposition whose file has gone (the disposition list and
    // its MIDI event, a start-up or second instance's file) is reported
    // before the organ being played is closed, and that organ plays on; the
    // load itself refuses one that cannot be read.
    const wxString path = event.GetString();
    if (RefusedUnreadable(path, true))
        return;
    LoadOrgan(path, false);
}

void OrgFrame::OnSetTitleEvent(OrgEvent& event)
{
    SetTitle(event.GetString());
}

void OrgFrame::OnFineTuneEvent(OrgEvent& event)
{
    SetFineTune(event.GetInt());
}

void OrgFrame::SetFineTune(int cents)
{
    // The same cents go to the engine, the toolbar meter when present, and the configuration.
    SetFineTuneCents(cents);
    if (OrgTransMeter* meter = FrameMeters().fineTune)
        meter->Update(cents);
    if (g_orgConfig != nullptr)
        g_orgConfig->SetFineTune(cents);
}

void OrgFrame::ShowSetzerSetState()
{
    wxMenuBar* bar = GetMenuBar();
    // The check mark follows the engine's armed flag, and the UI pass refreshes the rest of the
    // window's controls.
    if (wxMenuItem* item = bar != nullptr ? bar->FindItem(OrgCmd::SetzerSet) : nullptr)
        item->Check(theSound != nullptr && theSound->setzerSetArmed.load());
    UpdateWindowUI();
}

void OrgFrame::OnSetzerSet(wxCommandEvent&)
{
    if (theOrgan == nullptr || theSound == nullptr)
        return;
    // A second choice of the command disarms it again.
    theSound->setzerSetArmed.store(!theSound->setzerSetArmed.load());
    ShowSetzerSetState();
}

void OrgFrame::OnSetzerSetOff(wxCommandEvent&)
{
    // An armed setzer without an organ returns before anything is marked; otherwise it is
    // disarmed, and any loaded organ is marked modified even when nothing was armed.
    if (theSound != nullptr && theSound->setzerSetArmed.load()) {
        if (theOrgan == nullptr)
            return;
        theSound->setzerSetArmed.store(false);
        ShowSetzerSetState();
    }
    if (theOrgan != nullptr)
        MarkModified();
}

void OrgFrame::OnPanelMenu(wxCommandEvent& event)
{
    if (theOrgan == nullptr)
        return;
    ExFrameList& panels = PanelWindows(*theOrgan);
    const int id = event.GetId();
    if (id == OrgCmd::ZoomOriginal || id == OrgCmd::ZoomFit) {
        // Zoom acts on the skin shown last; with none, the command does nothing and marks nothing.
        ExFrame* skin = panels.LastShownSkin();
        if (skin == nullptr)
            return;
        if (id == OrgCmd::ZoomOriginal)
            skin->ResetToOriginalSize();
        else
            skin->FitToScreen();
    } else if (id == OrgCmd::SkinLock) {
        theOrgan->SkinLock = !theOrgan->SkinLock;
    } else if (id == OrgCmd::NoSkin) {
        // Index -1 hides the shown skin and brings the frame back.
        ShowPanel(-1);
    } else {
        // Panel commands map to list positions: PanelFirst + 2 gives panel 2, which must exist and
        // have a frame.
        const int index = id - OrgCmd::PanelFirst;
        if (index < 0 || index >= panels.Count() || panels.Frames[index] == nullptr)
            return;
        // Skin panels go through ShowPanel, which swaps the top window; plain panels follow the
        // menu item's check state.
        if (!panels.Frames[index]->skinName.empty())
            ShowPanel(index);
        else
            panels.Show(index, event.IsChecked());
    }
    // Only reached by commands that were carried out; the early returns above leave the organ
    // unmarked.
    MarkModified();
}

void OrgFrame::OnExit(wxCommandEvent&)
{
    // false lets the close handler refuse the close, unlike a forced close.
    Close(false);
}

void OrgFrame::OnCreatePipes(wxCommandEvent&)
{
    if (theOrgan != nullptr)
        AppHooks().writePipesFile();
}

void OrgFrame::OnAbout(wxCommandEvent&)
{
    // Released by its own close.
    auto* about = new wxSplashScreenModal(wxBitmap(SplashPicture()), wxSPLASH_CENTRE_ON_SCREEN,
                                          0, this);
    about->ShowModal();
}

void OrgFrame::OnKey(wxKeyEvent& event)
{
    // The console panel gets every key event; without it the event goes on to default handling.
    if (panel_ != nullptr)
        panel_->ForwardKeyEvent(event);
    else
        event.Skip();
}

void OrgFrame::OnActivate(wxActivateEvent& event)
{
    // Skipped first so the toolkit's own activation handling still runs.
    event.Skip();
    if (panel_ == nullptr)
        return;
    if (!event.GetActive()) {
        panel_->KeyboardLeft(*this, false);
        return;
    }
    // Once the toolkit has given the keyboard back to the control that had
    // it: a window that comes up with none hands it to the console's.
    CallAfter([this] {
        // Checked again because the frame may have lost activation or its console before the
        // deferred call runs.
        if (panel_ != nullptr && IsActive())
            panel_->TakeKeyboard();
    });
}

void OrgFrame::OnIdle(wxIdleEvent& event)
{
    event.Skip();
    const auto now = std::chrono::steady_clock::now();
    // UI updates run at most every UpdatePassMs: were it 200, after a pass at 0 ms idle events at
    // 50 and 150 ms do nothing.
    if (now - lastUpdatePass_ < std::chrono::milliseconds(UpdatePassMs))
        return;
    UpdatePass();
}

void OrgFrame::UpdatePass()
{
    // The time is taken before the update, so the next pass counts from the start of this one.
    lastUpdatePass_ = std::chrono::steady_clock::now();
    UpdateWindowUI();
}

void OrgFrame::RememberChosenFolder(const wxString& path)
{
    // Keeps only the folder of path, volume included.
    lastChosenFolder_ = wxFileName(path).GetPath(wxPATH_GET_VOLUME);
}

void OrgFrame::OnSize(wxSizeEvent& event)
{
    // Skipped afterwards so the frame's default size handling still runs.
    if (panel_ != nullptr)
        panel_->LayoutInFrame();
    event.Skip();
}

void OrgFrame::OnMaximize(wxMaximizeEvent& event)
{
    event.Skip();
    if (theOrgan == nullptr)
        return;
    if (panel_ != nullptr)
        panel_->LayoutInFrame();
    // The maximized state is stored in the organ's settings and saved by the save timer.
    theOrgan->WndMaximized = IsMaximized();
    MarkModified();
}

void OrgFrame::OnMove(wxMoveEvent& event)
{
    event.Skip();
    // Moves made while the console is busy with its own layout are not recorded.
    if (theOrgan == nullptr || (panel_ != nullptr && panel_->LayoutBusy))
        return;
    const wxPoint at = GetPosition();
    // The position is stored narrowed to 16 bits per coordinate.
    theOrgan->MainWndX = static_cast<int16_t>(at.x);
    theOrgan->MainWndY = static_cast<int16_t>(at.y);
    if (panel_ != nullptr)
        panel_->LayoutInFrame();
    theOrgan->WndMaximized = IsMaximized();
    MarkModified();
}
