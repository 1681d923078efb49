/*
 * Drives modal dialogs from tests by queuing steps and by giving controls the events a user's
 * change would raise. Steps sit in one shared vector and run through a chain of CallAfter calls,
 * where each step queues the next only after it has run. PollForModal looks instead on a 5 ms
 * timer for the modal dialog, and QueueModalStepsFor feeds the dialog it finds into that same
 * chain. Each Send function finds its control through Find, sets the new value and then processes
 * the matching event on the control's own handler.
 */
#include "support/ModalSteps.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/radiobox.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>
#include <wx/timer.h>

#include <chrono>
#include <memory>

namespace {

// The vector is shared so that each queued call keeps it alive, and next is the index of the step
// to run. Past the end the chain stops, so an empty list queues nothing.
void RunFrom(std::shared_ptr<std::vector<std::function<void()>>> steps, size_t next)
{
    if (next >= steps->size())
        return;
    wxTheApp->CallAfter([steps, next] {
        (*steps)[next]();
        // The next step is queued only once this one has returned, so at most one step of the list
        // waits in the queue at any time.
        RunFrom(steps, next + 1);
    });
}

// Looks the id up through top's FindWindow and checks the class with dynamic_cast. Either miss
// records a nonfatal test failure and yields null, and every Send function then sends nothing.
template <typename Control> Control* Find(wxWindow* top, int id)
{
    if (top == nullptr) {
        ADD_FAILURE() << "no window to find control " << id << " in";
        return nullptr;
    }
    auto* control = dynamic_cast<Control*>(top->FindWindow(id));
    if (control == nullptr)
        ADD_FAILURE() << "no control " << id << " of the expected class in "
                      << top->GetLabel().utf8_str().data();
    return control;
}

void Send(wxWindow* control, wxCommandEvent& event)
{
    event.SetEventObject(control);
    // ProcessEvent runs the handlers at once, before Send returns, and a command event travels on
    // up to the dialog's own handlers.
    control->GetEventHandler()->ProcessEvent(event);
}

} // namespace

void QueueModalSteps(std::vector<std::function<void()>> steps)
{
    RunFrom(std::make_shared<std::vector<std::function<void()>>>(std::move(steps)), 0);
}

std::unique_ptr<wxTimer> PollForModal(const wxClassInfo* dialogClass, int guardMs,
                                      std::function<void(wxDialog&)> found,
                                      std::function<void()> gaveUp)
{
    auto timer = std::make_unique<wxTimer>();
    wxTimer* polling = timer.get();
    // The deadline is fixed once, in real time, when the poll starts: with guardMs 20000, a dialog
    // that never comes ends the poll twenty seconds later.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(guardMs);
    polling->Bind(wxEVT_TIMER, [polling, dialogClass, found = std::move(found),
                                gaveUp = std::move(gaveUp), end](wxTimerEvent&) {
        wxDialog* dialog = OpenModalDialog();
        const bool match =
            dialog != nullptr && (dialogClass == nullptr || dialog->IsKindOf(dialogClass));
        // Neither a match nor the deadline yet, so wait for the next tick.
        if (!match && std::chrono::steady_clock::now() < end)
            return;
        // Stopping before the callback means found or gaveUp runs once, even when it runs an event
        // loop of its own in which the timer would otherwise fire again.
        polling->Stop();
        if (match)
            found(*dialog);
        else if (gaveUp)
            gaveUp();
    });
    constexpr int tickMs = 5;
    polling->Start(tickMs);
    return timer;
}

void QueueModalStepsFor(const wxClassInfo* dialogClass,
                        std::vector<std::function<void(wxDialog*)>> steps)
{
    if (steps.empty())
        return;
    // The poll owns itself and goes once it has found the dialog or given up;
    // it is dropped after its own tick has returned.
    auto owner = std::make_shared<std::unique_ptr<wxTimer>>();
    // owner is captured by both callbacks and by the queued reset, so the timer outlives this
    // function and is deleted only by that queued call.
    const auto drop = [owner] { wxTheApp->CallAfter([owner] { owner->reset(); }); };
    *owner = PollForModal(
        dialogClass, 20000,
        [steps = std::move(steps), drop](wxDialog& dialog) {
            drop();
            std::vector<std::function<void()>> bound;
            for (auto& step : steps)
                bound.push_back([step, d = &dialog] { step(d); });
            // The first step runs now; the others after it, one pass apart.
            bound.front()();
            bound.erase(bound.begin());
            QueueModalSteps(std::move(bound));
        },
        [dialogClass, drop] {
            drop();
            ADD_FAILURE() << "no modal dialog of class "
                          << wxString(dialogClass->GetClassName()).utf8_str().data();
        });
}

wxDialog* OpenModalDialog()
{
    wxDialog* found = nullptr;
    // Later matches overwrite earlier ones, so of several modal dialogs the one listed last in
    // wxTopLevelWindows is returned.
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog != nullptr && dialog->IsModal())
            found = dialog;
    return found;
}

void SendButton(wxWindow* top, int id)
{
    if (auto* button = Find<wxButton>(top, id)) {
        wxCommandEvent event(wxEVT_BUTTON, id);
        Send(button, event);
    }
}

void SendToggle(wxWindow* top, int id, bool pressed)
{
    if (auto* toggle = Find<wxToggleButton>(top, id)) {
        // The value is set first, so a handler that reads the control sees the new state. SetInt
        // carries that state as 1 or 0.
        toggle->SetValue(pressed);
        wxCommandEvent event(wxEVT_TOGGLEBUTTON, id);
        event.SetInt(pressed ? 1 : 0);
        Send(toggle, event);
    }
}

void SendChoice(wxWindow* top, int id, int selection)
{
    if (auto* choice = Find<wxChoice>(top, id)) {
        // The event carries both the index and the entry's text, so a handler reading either
        // GetInt or GetString gets the new entry.
        choice->SetSelection(selection);
        wxCommandEvent event(wxEVT_CHOICE, id);
        event.SetInt(selection);
        event.SetString(choice->GetString(selection));
        Send(choice, event);
    }
}

void SendCheck(wxWindow* top, int id, bool checked)
{
    if (auto* box = Find<wxCheckBox>(top, id)) {
        box->SetValue(checked);
        wxCommandEvent event(wxEVT_CHECKBOX, id);
        event.SetInt(checked ? 1 : 0);
        Send(box, event);
    }
}

void SendRadio(wxWindow* top, int id)
{
    if (auto* radio = Find<wxRadioButton>(top, id)) {
        radio->SetValue(true);
        wxCommandEvent event(wxEVT_RADIOBUTTON, id);
        event.SetInt(1);
        Send(radio, event);
    }
}

void SendRadioBox(wxWindow* top, int id, int selection)
{
    if (auto* box = Find<wxRadioBox>(top, id)) {
        box->SetSelection(selection);
        wxCommandEvent event(wxEVT_RADIOBOX, id);
        event.SetInt(selection);
        // The cast is there because the radio box's GetString takes an unsigned index.
        event.SetString(box->GetString(static_cast<unsigned>(selection)));
        Send(box, event);
    }
}

void SendSpin(wxWindow* top, int id, int value)
{
    if (auto* spin = Find<wxSpinCtrl>(top, id)) {
        spin->SetValue(value);
        wxSpinEvent event(wxEVT_SPINCTRL, id);
        // The position is read back from the control rather than taken from value, so the handler
        // gets the value as the control holds it after SetValue.
        event.SetPosition(spin->GetValue());
        Send(spin, event);
    }
}

void SendSpinDouble(wxWindow* top, int id, double value)
{
    if (auto* spin = Find<wxSpinCtrlDouble>(top, id)) {
        spin->SetValue(value);
        wxSpinDoubleEvent event(wxEVT_SPINCTRLDOUBLE, id, spin->GetValue());
        Send(spin, event);
    }
}

void SendSlider(wxWindow* top, int id, int value)
{
    if (auto* slider = Find<wxSlider>(top, id)) {
        slider->SetValue(value);
        wxCommandEvent event(wxEVT_SLIDER, id);
        // As with the spin control, the event carries the slider's value read back after SetValue.
        event.SetInt(slider->GetValue());
        Send(slider, event);
    }
}

void SendText(wxWindow* top, int id, const wxString& text)
{
    // ChangeValue sends nothing; the one event follows, as for typing.
    if (auto* field = Find<wxTextCtrl>(top, id)) {
        field->ChangeValue(text);
        wxCommandEvent event(wxEVT_TEXT, id);
        event.SetString(text);
        Send(field, event);
    }
}

void SendClose(wxWindow* dialog)
{
    if (dialog == nullptr) {
        ADD_FAILURE() << "no window to close";
        return;
    }
    // Close raises the close event, so a handler the dialog binds to it runs as it would for the
    // close box.
    dialog->Close();
}
