#include "app/OrgFrame.h"

#include "app/OrgAppHooks.h"
#include "app/OrgEventReceivers.h"
#include "app/OrgEvents.h"
#include "app/OrgVersion.h"
#include "app/ShowErrorBox.h"
#include "app/wxSplashScreenModal.h"
#include "audio/wxGaugeAudio.h"
#include "combination/OrgSetzer.h"
#include "console/OrgFrameMeters.h"
#include "console/PelmorPanel.h"
#include "editor/DispoEdSeam.h"
#include "files/OrgFile.h"
#include "foundation/OrgConfig.h"
#include "midi/MidiLcd.h"
#include "midi/MidiLogDlg.h"
#include "model/OrgEnclosure.h"
#include "sound/OrgSound.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/splash.h>

namespace {
OrgFrame* mainFrame = nullptr;
} // namespace

OrgFrame* GetMainFrame()
{
    return mainFrame;
}

// clang-format off
wxBEGIN_EVENT_TABLE(OrgFrame, wxFrame)
    EVT_SIZE(OrgFrame::OnSize)
    EVT_MOVE(OrgFrame::OnMove)
    EVT_MAXIMIZE(OrgFrame::OnMaximize)
    EVT_MENU(OrgFrame::CmdExit, OrgFrame::OnExit)
    EVT_MENU_RANGE(OrgFrame::CmdOpen, OrgFrame::CmdOpenManaged, OrgFrame::OnOpenFile)
    EVT_MENU_RANGE(OrgFrame::CmdRecentFirst, OrgFrame::CmdRecentLast, OrgFrame::OnOpenFile)
    EVT_MENU_RANGE(5051, 5059, OrgFrame::OnOpenFile)
    EVT_MENU(OrgFrame::CmdClose, OrgFrame::OnCloseOrgan)
    EVT_MENU(OrgFrame::CmdRevert, OrgFrame::OnRevert)
    EVT_MENU(OrgFrame::CmdDispositionEditor, OrgFrame::OnDispositionEditor)
    EVT_MENU(OrgFrame::CmdMidiLog, OrgFrame::OnMidiLog)
    EVT_CLOSE(OrgFrame::OnCloseWindow)
    EVT_MENU(OrgFrame::CmdCreatePipes, OrgFrame::OnCreatePipes)
    EVT_MENU(OrgFrame::CmdSetzerSet, OrgFrame::OnSetzerSet)
    EVT_MENU(OrgFrame::CmdSetzerSetOff, OrgFrame::OnSetzerSetOff)
    EVT_MENU_RANGE(OrgFrame::CmdSkinLock, OrgFrame::CmdShowMainWindow, OrgFrame::OnPanelMenu)
    EVT_MENU(OrgFrame::CmdAbout, OrgFrame::OnAbout)
    EVT_UPDATE_UI_RANGE(5999, 9330, OrgFrame::OnUpdateUI)
    ORG_EVENT(EVT_ORG_ERROR, OrgFrame::OnPostedError)
    ORG_EVENT(EVT_ORG_MIDI_INPUT, OrgFrame::OnMidiInput)
    ORG_EVENT(EVT_ORG_SETZER_SET, OrgFrame::OnMidiSetzerSet)
    ORG_EVENT(EVT_ORG_OPEN_FILE, OrgFrame::OnOpenFileEvent)
    ORG_EVENT(EVT_ORG_SET_TITLE, OrgFrame::OnSetTitleEvent)
    ORG_EVENT(EVT_ORG_FINETUNE, OrgFrame::OnFineTuneEvent)
wxEND_EVENT_TABLE()
// clang-format on

OrgFrame::OrgFrame(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                   const wxSize& size, long style)
    : wxFrame(parent, id, title, pos, size, style, "frame"), saveTimer_(this)
{
    errorPending_.Clear();
    mainFrame = this;
    SetOrgFrameLink(this);
    Bind(wxEVT_TIMER, &OrgFrame::OnSaveTimer, this, saveTimer_.GetId());

    wxIcon icon;
    icon.CopyFromBitmap(wxBitmap(SplashPicture().Scale(48, 48, wxIMAGE_QUALITY_HIGH)));
    SetIcon(icon);

    LoadGaugePicture();
    panel_ = new PelmorPanel(this);
    SetMenuBar(CreateMenuBar());
    CreateFrameMeters(this);
    UpdateRecentFiles();
    SetClientSize(880, 495);
    Centre(wxBOTH);

    if (g_orgConfig != nullptr) {
        SetFineTune(g_orgConfig->GetFineTune());
        // TODO(hff): the engine has no high-frequency filter length to take yet.
    }
    UpdateTitle();
    RegisterEventReceiver(OrgEventTarget::MainFrame, this);

    wxFocusEvent focus(wxEVT_SET_FOCUS, 0);
    panel_->GetEventHandler()->AddPendingEvent(focus);
}

OrgFrame::~OrgFrame()
{
    UnregisterEventReceiver(OrgEventTarget::MainFrame, this);
    DestroyMidiLog();
    if (IsSaveTimerRunning()) {
        StopSaveTimer();
        SaveOrganSettings();
    }
    CloseOrgan();
    StopSaveTimer();
    if (organ_ != nullptr && theOrgan == organ_.get())
        theOrgan = nullptr;
    if (GetOrgFrameLink() == this)
        SetOrgFrameLink(nullptr);
    if (mainFrame == this)
        mainFrame = nullptr;
    FreeGaugePicture();
}

wxMenuBar* OrgFrame::CreateMenuBar()
{
    // Until the full menu builder exists: the commands that already do something.
    auto* bar = new wxMenuBar;
    auto* file = new wxMenu;
    file->Append(CmdOpen, _("&Open..."));
    file->Append(CmdOpenManaged, _("Open &managed..."));
    recentMenu_ = new wxMenu;
    file->AppendSubMenu(recentMenu_, _("Recent &files"));
    file->Append(CmdImportOrgan, _("&Import .ORGAN file..."));
    file->Append(CmdClose, _("C&lose"));
    file->Append(CmdRevert, _("&Revert"));
    file->AppendSeparator();
    file->Append(CmdCreatePipes, _("&PIPES creation"));
    file->AppendSeparator();
    file->Append(CmdExit, _("Program &exit"));
    bar->Append(file, _("&Pelmora"));
    auto* functions = new wxMenu;
    functions->AppendCheckItem(CmdSetzerSet, _("&Setzer SET") + "\tKP_Multiply");
    functions->Append(CmdMidiLog, _("&Midi log..."));
    bar->Append(functions, _("&Functions"));
    auto* about = new wxMenu;
    about->Append(CmdAbout, _("A&bout"));
    bar->Append(about, _("A&bout"));
    return bar;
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
    SetModified(true, false);
}

void OrgFrame::OnSaveTimer(wxTimerEvent&)
{
    CheckSaveTimer();
}

wxWindow* OrgFrame::GetEnclosureMeter(int index) const
{
    return index >= 0 && index < EnclosureMeterCount ? enclosureMeters_[index] : nullptr;
}

void OrgFrame::CreateEnclosureMeters()
{
    for (wxWindow*& meter : enclosureMeters_) {
        if (meter != nullptr)
            meter->Destroy();
        meter = nullptr;
    }
    ResetEnclosureMeterPlace();
    if (theOrgan == nullptr || theSound == nullptr)
        return;
    const int count = std::min<int>(theOrgan->NumberOfEnclosures, EnclosureMeterCount);
    for (int i = 0; i < count && i < static_cast<int>(theOrgan->Enclosures.size()); ++i) {
        const wxString tip = wxString::Format(_("Enclosure %d"), i + 1) + " (" +
                             theOrgan->Enclosures[i]->GetPlainName() + ")";
        enclosureMeters_[i] = AppHooks().createEnclosureMeter(this, OrgEnclosureMeterFirstId + i,
                                                              wxString::Format("%d.", i + 1), tip);
    }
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
        ShowEnclosureMeter(GetEnclosureMeter(static_cast<int>(i)), enclosure->GetPosition(),
                           enclosure->midiInputNumber);
        LcdShowEnclosure(enclosure->midiInputNumber - 1, enclosure->GetPosition());
        if (theSound != nullptr)
            theSound->analogBits.SendOutCommands(enclosure->midiInputNumber + 1);
    }
}

void OrgFrame::PostMenuCommand(int id)
{
    wxQueueEvent(this, new wxCommandEvent(wxEVT_MENU, id));
}

void OrgFrame::RunMenuCommand(int id)
{
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(this);
    ProcessWindowEvent(event);
}

void OrgFrame::SetSetzerNumber(int number, bool displayOnly)
{
    ::SetSetzerNumber(number, displayOnly);
}

void OrgFrame::ShowPanel(int index)
{
    wxWindow* shown = theOrgan != nullptr ? AppHooks().showSkin(index) : nullptr;
    if (shown != nullptr && GetDispoEdSeam() == nullptr) {
        Hide();
        wxTheApp->SetTopWindow(shown);
    } else {
        Show();
        wxTheApp->SetTopWindow(this);
    }
}

void OrgFrame::PostError(const wxString& text)
{
    errorPending_.PostOnce([&] {
        wxCommandEvent event(EVT_ORG_ERROR, 0);
        event.SetString(text);
        return PostOrgEvent(OrgEventTarget::MainFrame, event);
    });
}

void OrgFrame::OnPostedError(wxCommandEvent& event)
{
    ShowErrorBox(event.GetString());
    errorPending_.Clear();
}

void OrgFrame::OnMidiLog(wxCommandEvent&)
{
    ShowMidiLog(this);
}

void OrgFrame::OnMidiInput(wxCommandEvent&)
{
    // Not into a half-built model: the drain runs when the load has returned.
    if (loading_) {
        midiDrainDeferred_ = true;
        return;
    }
    AppHooks().drainMidiInput();
}

void OrgFrame::OnMidiSetzerSet(wxCommandEvent&)
{
    // As if the menu item had been chosen: a check item flips first, a missing
    // or disabled one does nothing.
    wxMenuBar* bar = GetMenuBar();
    wxMenuItem* item = bar != nullptr ? bar->FindItem(CmdSetzerSet) : nullptr;
    if (item == nullptr)
        return;
    UpdateWindowUI();
    if (!item->IsEnabled())
        return;
    if (item->IsCheckable())
        item->Check(!item->IsChecked());
    ProcessCommand(CmdSetzerSet);
}

void OrgFrame::OnOpenFileEvent(wxCommandEvent& event)
{
    // While a modal dialog (or the progress dialog) is up, the request would
    // pull the organ from under it. GTK's modal dialogs do not disable their
    // parent, so they are looked for as well.
    if (!IsEnabled() || loading_)
        return;
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog != nullptr && dialog->IsModal())
            return;
    LoadOrgan(event.GetString(), false);
}

void OrgFrame::OnSetTitleEvent(wxCommandEvent& event)
{
    SetTitle(event.GetString());
}

void OrgFrame::OnFineTuneEvent(wxCommandEvent& event)
{
    SetFineTune(event.GetInt());
}

void OrgFrame::SetFineTune(int cents)
{
    SetFineTuneCents(cents);
    if (g_orgConfig != nullptr)
        g_orgConfig->SetFineTune(cents);
}

void OrgFrame::ShowSetzerSetState()
{
    wxMenuBar* bar = GetMenuBar();
    if (wxMenuItem* item = bar != nullptr ? bar->FindItem(CmdSetzerSet) : nullptr)
        item->Check(theSound != nullptr && theSound->setzerSetArmed.load());
    UpdateWindowUI();
}

void OrgFrame::OnSetzerSet(wxCommandEvent&)
{
    if (theOrgan == nullptr || theSound == nullptr)
        return;
    theSound->setzerSetArmed.store(!theSound->setzerSetArmed.load());
    ShowSetzerSetState();
}

void OrgFrame::OnSetzerSetOff(wxCommandEvent&)
{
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
    if (event.GetId() == CmdSkinLock)
        theOrgan->SkinLock = !theOrgan->SkinLock;
    else
        ShowPanel(-1);
    MarkModified();
}

void OrgFrame::OnExit(wxCommandEvent&)
{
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

void OrgFrame::OnUpdateUI(wxUpdateUIEvent& event)
{
    switch (event.GetId()) {
    case CmdSetzerSet:
        event.Enable(theOrgan != nullptr);
        event.Check(theSound != nullptr && theSound->setzerSetArmed.load());
        break;
    case CmdAbout:
    case CmdOpen:
    case CmdImportOrgan:
    case CmdOpenManaged:
    case CmdDispositionEditor:
    case CmdMidiLog:
        event.Enable(true);
        break;
    case CmdSkinLock:
        event.Enable(theOrgan != nullptr);
        event.Check(theOrgan != nullptr && theOrgan->SkinLock);
        break;
    default:
        if (event.GetId() >= CmdRecentFirst && event.GetId() <= CmdRecentLast)
            event.Enable(true);
        else
            event.Enable(theOrgan != nullptr && !loading_);
        break;
    }
}

void OrgFrame::OnSize(wxSizeEvent& event)
{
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
    theOrgan->WndMaximized = IsMaximized();
    MarkModified();
}

void OrgFrame::OnMove(wxMoveEvent& event)
{
    event.Skip();
    if (theOrgan == nullptr || (panel_ != nullptr && panel_->LayoutBusy))
        return;
    const wxPoint at = GetPosition();
    theOrgan->MainWndX = static_cast<int16_t>(at.x);
    theOrgan->MainWndY = static_cast<int16_t>(at.y);
    if (panel_ != nullptr)
        panel_->LayoutInFrame();
    theOrgan->WndMaximized = IsMaximized();
    MarkModified();
}
