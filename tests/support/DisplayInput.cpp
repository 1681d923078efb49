#include "support/DisplayInput.h"

#include "support/EventPump.h"

#include <wx/event.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>
#include <wx/window.h>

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
