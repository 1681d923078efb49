/*
 * Runs the step on the first modal dialog of any class that a PollForModal timer finds within 10
 * seconds, and records in a shared flag that it ran. Destroying the waiter destroys the timer.
 */
#include "support/ModalWait.h"

#include "support/ModalSteps.h"

#include <wx/dialog.h>
#include <wx/timer.h>

ModalWait::ModalWait(std::function<void(wxDialog&)> step) : ran_(std::make_shared<bool>(false))
{
    constexpr int guardMs = 10000;
    timer_ = PollForModal(nullptr, guardMs,
                          [step = std::move(step), ran = ran_](wxDialog& dialog) {
                              *ran = true;
                              step(dialog);
                          },
                          {});
}

ModalWait::~ModalWait() = default;
