#include "support/DisplayInput.h"

#include "support/EventPump.h"

#include <wx/event.h>
#include <wx/evtloop.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <algorithm>

bool ClickThroughDisplay(wxWindow& window, const wxPoint& clientPoint,
                         const std::function<bool()>& arrived, wxMouseButton button)
{
    if (!PumpUntilShown(window, 5000))
        return false;
    for (int attempt = 0; attempt < 3; ++attempt) {
        wxGetTopLevelParent(&window)->Raise();
        PumpUntilSettled(5000);
        const wxPoint at = window.ClientToScreen(clientPoint);
        wxUIActionSimulator simulator;
        simulator.MouseMove(at);
        PumpUntilPointerAt(at, 3000);
        simulator.MouseClick(button);
        if (PumpEventsUntil(arrived, 3000))
            return true;
    }
    return false;
}

namespace {

// The events that the keys typed so far made, handled: the simulator returns
// once the display server has taken a key, and a question to the server (where
// the pointer is) brings in every event sent before its answer.
void HandleTypedKeys()
{
    wxGetMousePosition();
    wxGUIEventLoop loop;
    wxEventLoopActivator active(&loop);
    while (loop.Pending())
        loop.Dispatch();
}

// Whether `window` lies in `scope`, within one top-level window.
bool Within(const wxWindow* window, const wxWindow& scope)
{
    for (; window != nullptr; window = window->GetParent()) {
        if (window == &scope)
            return true;
        if (window->IsTopLevel())
            return false;
    }
    return false;
}

} // namespace

int PressKeysOnEachControl(wxWindow& top, wxWindow& scope, const std::vector<int>& keys, int most)
{
    if (!PumpUntilShown(top, 5000))
        return -1;
    wxUIActionSimulator simulator;
    if (!top.GetScreenRect().Contains(wxGetMousePosition())) {
        wxGetTopLevelParent(&top)->Raise();
        const wxPoint inside = top.GetScreenPosition() + wxPoint(1, 1);
        simulator.MouseMove(inside);
        if (!PumpUntilPointerAt(inside, 5000))
            return -1;
    }
    if (!Within(wxWindow::FindFocus(), scope)) {
        scope.SetFocus();
        PumpUntilSettled(5000);
    }
    // A control made of toolkit parts the framework does not follow may
    // leave the focus unknown; the walk goes on through it.
    std::vector<const wxWindow*> passed;
    int controls = 0;
    const auto walkEnds = [&](const wxWindow* focused) {
        return focused != nullptr &&
               (!Within(focused, scope) ||
                std::find(passed.begin(), passed.end(), focused) != passed.end());
    };
    for (; controls < most; ++controls) {
        // An end of the walk is taken only once everything the keys brought
        // has been handled, idle work too.
        if (walkEnds(wxWindow::FindFocus()) &&
            (!PumpUntilSettled(5000) || walkEnds(wxWindow::FindFocus())))
            break;
        const wxWindow* focused = wxWindow::FindFocus();
        passed.push_back(focused);
        for (int key : keys) {
            simulator.Char(key);
            HandleTypedKeys();
        }
        simulator.Char(WXK_TAB);
        HandleTypedKeys();
    }
    return PumpUntilSettled(5000) ? controls : -1;
}

KeyUpCounter::KeyUpCounter(wxWindow& window) : window_(window)
{
    window_.Bind(wxEVT_KEY_UP, &KeyUpCounter::OnKeyUp, this);
}

KeyUpCounter::~KeyUpCounter()
{
    window_.Unbind(wxEVT_KEY_UP, &KeyUpCounter::OnKeyUp, this);
}

bool KeyUpCounter::WaitFor(int keys, int limitMs)
{
    return PumpEventsUntil([this, keys] { return count_ >= keys; }, limitMs) && PumpUntilSettled();
}

void KeyUpCounter::OnKeyUp(wxKeyEvent& event)
{
    ++count_;
    event.Skip();
}
