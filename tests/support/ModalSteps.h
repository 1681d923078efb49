#pragma once
// Drives a modal dialog from a test: the steps run one after another inside
// the next modal loop, each queued with CallAfter once the previous one has
// run, so that the dialog handles the events of one step before the next.
// The last step ends the loop (a click on OK, EndModal). A step that runs an
// event loop of its own (PumpEventsUntil) must not end the dialog inside it:
// the toolkit then quits that inner loop and the modal one runs on.
//
// The Send functions give a control of `top`, found by its id, a new value
// and send it the event the toolkit sends when the user changes it, so the
// dialog's own handlers run as for a user. A missing control (or one of
// another class) fails the test and sends nothing.
#include <wx/string.h>

#include <functional>
#include <memory>
#include <vector>

class wxClassInfo;
class wxDialog;
class wxTimer;
class wxWindow;

void QueueModalSteps(std::vector<std::function<void()>> steps);

// Looks every few milliseconds, on a timer, for a dialog of `dialogClass` (or
// of a class derived from it; null: any dialog) running the innermost modal
// loop, and calls `found` with it once; past `guardMs` of real time, a limit
// that only keeps a broken test from hanging, it calls `gaveUp` instead. It
// stops when the returned timer goes. A timer and not a chain of CallAfter
// calls: such a chain keeps an ending modal loop busy with its own events so
// that the loop never returns, and a dialog shown again after its loop ended
// would never be found.
std::unique_ptr<wxTimer> PollForModal(const wxClassInfo* dialogClass, int guardMs,
                                      std::function<void(wxDialog&)> found,
                                      std::function<void()> gaveUp);

// The same as QueueModalSteps, but the steps start only once a dialog of
// `dialogClass` runs the innermost modal loop (found by PollForModal), for a
// dialog that a prompt opens after others or after work of its own. Each
// step gets that dialog. Past the guard limit the test fails and no step
// runs.
void QueueModalStepsFor(const wxClassInfo* dialogClass,
                        std::vector<std::function<void(wxDialog*)>> steps);

// The dialog that runs a modal loop now, the innermost one; null without.
wxDialog* OpenModalDialog();

// A click on a button: wxID_OK (5100) and wxID_CANCEL (5101) end the loop.
void SendButton(wxWindow* top, int id);
// A toggle button pressed in or released.
void SendToggle(wxWindow* top, int id, bool pressed);
// A choice's entry selected.
void SendChoice(wxWindow* top, int id, int selection);
// A check box ticked or cleared.
void SendCheck(wxWindow* top, int id, bool checked);
// A radio button selected.
void SendRadio(wxWindow* top, int id);
// A radio box's line selected (0-based).
void SendRadioBox(wxWindow* top, int id, int selection);
// A slider moved to a value.
void SendSlider(wxWindow* top, int id, int value);
// A spin control set to a value.
void SendSpin(wxWindow* top, int id, int value);
// A floating-point spin control set to a value.
void SendSpinDouble(wxWindow* top, int id, double value);
// A text control's text replaced.
void SendText(wxWindow* top, int id, const wxString& text);
// The close box of `dialog`: a modal dialog ends as with Cancel.
void SendClose(wxWindow* dialog);
