#include "app/WxPrompt.h"

#include "app/CheckQuestionDlg.h"
#include "app/WrapToWidth.h"
#include "foundation/OrgPrompt.h"
#include "platform/X11Window.h"

#include <wx/colordlg.h>
#include <wx/dcscreen.h>
#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/numdlg.h>
#include <wx/settings.h>
#include <wx/textdlg.h>
#include <wx/utils.h>
// After msgdlg.h, which declares its base.
#include <wx/generic/msgdlgg.h>

#include <algorithm>
#include <vector>

static_assert(OrgPromptStayOnTop == wxSTAY_ON_TOP, "the engine names the framework's style bit");

namespace {

// The widest line of a box, and what its icon, margins and frame take.
constexpr int MaxLineWidth = 640;
constexpr int BoxMargins = 160;

// The text of a box broken into lines that leave the box inside the screen
// (with room for its icon and margins), and never wider than a line one
// reads at a glance.
wxString WrapToScreen(const wxString& message, wxWindow* parent)
{
    const int display = parent != nullptr ? wxDisplay::GetFromWindow(parent) : wxNOT_FOUND;
    const int screenWidth =
        wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display))
            .GetClientArea()
            .GetWidth();
    const int room = std::max(200, std::min(MaxLineWidth, screenWidth - BoxMargins));
    wxScreenDC dc;
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    return WrapToWidth(message, room,
                       [&dc](const wxString& line) { return dc.GetTextExtent(line).x; });
}

// The keys that answer a box or end an entry: the default button's, the
// focused button's and the cancelling one.
constexpr wxKeyCode AnsweringKeys[] = {WXK_RETURN, WXK_NUMPAD_ENTER, WXK_SPACE, WXK_ESCAPE};

// A key still held as a box comes up was pressed for what came before it:
// the Return that answered a file chooser, or its question whether to
// replace a file, is often still down when the box that reports on that
// file opens. The display's auto-repeat then sends that key again and again,
// into the box, which took the first repeat as its answer and closed before
// it could be read. While it lives, a key that was down when the box came
// up does nothing in the box until it has been let go; pressed again, it
// answers as usual.
class HeldKeysIgnored {
public:
    explicit HeldKeysIgnored(wxDialog& box)
    {
        // Only the X11 display tells which keys are down.
        if (!ToolkitOnX11())
            return;
        for (wxKeyCode key : AnsweringKeys)
            if (wxGetKeyState(key))
                held_.push_back(key);
        if (held_.empty())
            return;
        // A key pressed anywhere in the box comes to its top first, the key
        // let go only to the window that has the keyboard.
        box_ = &box;
        box.Bind(wxEVT_CHAR_HOOK, &HeldKeysIgnored::OnKeyDown, this);
        // Some boxes make their buttons only as they are shown.
        box.Bind(wxEVT_INIT_DIALOG, &HeldKeysIgnored::OnShown, this);
        WatchLettingGo(box);
    }
    // Made after the box and so gone before it: its handlers go first.
    ~HeldKeysIgnored()
    {
        if (box_ == nullptr)
            return;
        box_->Unbind(wxEVT_CHAR_HOOK, &HeldKeysIgnored::OnKeyDown, this);
        box_->Unbind(wxEVT_INIT_DIALOG, &HeldKeysIgnored::OnShown, this);
        for (wxWindow* window : watched_)
            window->Unbind(wxEVT_KEY_UP, &HeldKeysIgnored::OnKeyUp, this);
    }
    HeldKeysIgnored(const HeldKeysIgnored&) = delete;
    HeldKeysIgnored& operator=(const HeldKeysIgnored&) = delete;

private:
    void WatchLettingGo(wxWindow& window)
    {
        if (std::find(watched_.begin(), watched_.end(), &window) == watched_.end()) {
            window.Bind(wxEVT_KEY_UP, &HeldKeysIgnored::OnKeyUp, this);
            watched_.push_back(&window);
        }
        for (wxWindow* child : window.GetChildren())
            WatchLettingGo(*child);
    }
    bool Held(int key) const { return std::find(held_.begin(), held_.end(), key) != held_.end(); }
    void OnKeyDown(wxKeyEvent& event)
    {
        if (Held(event.GetKeyCode()))
            return; // a repeat of the key held from before: handled, nothing done
        event.Skip();
    }
    void OnShown(wxInitDialogEvent& event)
    {
        // A key let go before the box could hear it is free again.
        held_.erase(
            std::remove_if(held_.begin(), held_.end(),
                           [](int key) { return !wxGetKeyState(static_cast<wxKeyCode>(key)); }),
            held_.end());
        WatchLettingGo(*box_);
        event.Skip();
    }
    void OnKeyUp(wxKeyEvent& event)
    {
        held_.erase(std::remove(held_.begin(), held_.end(), event.GetKeyCode()), held_.end());
        event.Skip();
    }

    std::vector<int> held_;
    wxDialog* box_ = nullptr;
    std::vector<wxWindow*> watched_;
};

class WxPrompt final : public OrgPrompt {
public:
    int ShowMessage(const wxString& message, const wxString& caption, long style,
                    wxWindow* parent) override
    {
        // The generic box runs wx's own modal loop, so a session's end can close
        // it (EndModal); the native GTK box would keep the program until answered.
        wxGenericMessageDialog box(parent, WrapToScreen(message, parent), caption, style);
        const HeldKeysIgnored fromBefore(box);
        switch (box.ShowModal()) {
        case wxID_YES:
            return wxYES;
        case wxID_NO:
            return wxNO;
        case wxID_CANCEL:
            return wxCANCEL;
        default:
            return wxOK;
        }
    }

    OrgCheckedAnswer AskWithCheckBox(const wxString& question, const wxString& caption,
                                     const wxString& checkLabel, wxWindow* parent) override
    {
        CheckQuestionDlg dialog(parent, question, caption, checkLabel);
        const HeldKeysIgnored fromBefore(dialog);
        OrgCheckedAnswer answer;
        answer.button = dialog.ShowModal() == wxID_OK ? wxOK : wxCANCEL;
        answer.ticked = dialog.IsTicked();
        return answer;
    }

    wxString ChooseOpenFile(const wxString& title, const wxString& wildcard,
                            const wxString& folder, wxWindow* parent, const wxString& proposed) override
    {
        return wxFileSelector(title, folder, proposed, wxString(), wildcard,
                              wxFD_OPEN | wxFD_FILE_MUST_EXIST, parent);
    }

    std::vector<wxString> ChooseOpenFiles(const wxString& title, const wxString& wildcard,
                                          const wxString& folder, wxWindow* parent,
                                          const wxString& proposed) override
    {
        wxFileDialog dialog(parent, title, folder, proposed, wildcard,
                            wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_MULTIPLE, wxDefaultPosition,
                            wxDefaultSize, "filedlg");
        if (dialog.ShowModal() != wxID_OK)
            return {};
        wxArrayString paths;
        dialog.GetPaths(paths);
        return std::vector<wxString>(paths.begin(), paths.end());
    }

    wxString ChooseSaveFile(const wxString& title, const wxString& wildcard,
                            const wxString& folder, wxWindow* parent) override
    {
        return wxFileSelector(title, folder, wxString(), wxString(), wildcard,
                              wxFD_SAVE | wxFD_OVERWRITE_PROMPT, parent);
    }

    long AskNumber(const wxString& message, const wxString& prompt, const wxString& caption,
                   long value, long min, long max, wxWindow* parent) override
    {
        wxNumberEntryDialog dialog(parent, message, prompt, caption, value, min, max);
        const HeldKeysIgnored fromBefore(dialog);
        return dialog.ShowModal() == wxID_OK ? dialog.GetValue() : -1;
    }

    bool AskText(const wxString& message, const wxString& caption, wxString& text,
                 wxWindow* parent) override
    {
        wxTextEntryDialog dialog(parent, message, caption, text, wxOK | wxCANCEL | wxCENTRE);
        const HeldKeysIgnored fromBefore(dialog);
        if (dialog.ShowModal() != wxID_OK)
            return false;
        text = dialog.GetValue();
        return true;
    }

    std::optional<OrgColour> ChooseColour(const OrgColour& start, const wxString& caption,
                                          wxWindow* parent) override
    {
        wxColourData data;
        data.SetChooseFull(true);
        data.SetColour(wxColour(start.red, start.green, start.blue));
        wxColourDialog dialog(parent, &data);
        dialog.SetTitle(caption);
        if (dialog.ShowModal() != wxID_OK)
            return std::nullopt;
        const wxColour chosen = dialog.GetColourData().GetColour();
        return OrgColour(chosen.Red(), chosen.Green(), chosen.Blue());
    }

    bool AskPassword(const wxString& message, const wxString& caption, wxString& text,
                     wxWindow* parent) override
    {
        wxPasswordEntryDialog dialog(parent, message, caption, text, wxOK | wxCANCEL | wxCENTRE);
        const HeldKeysIgnored fromBefore(dialog);
        if (dialog.ShowModal() != wxID_OK)
            return false;
        text = dialog.GetValue();
        return true;
    }
};

} // namespace

OrgPrompt& WxRealPrompt()
{
    static WxPrompt prompt;
    return prompt;
}
