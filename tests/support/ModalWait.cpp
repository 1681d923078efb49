#include "support/ModalWait.h"

#include "support/ModalSteps.h"

#include <wx/dialog.h>
#include <wx/timer.h>

ModalWait::ModalWait(std::function<void(wxDialog&)> step)
    : ran_(std::make_shared<bool>(false)), timer_(std::make_unique<wxTimer>())
{
    constexpr int tickMs = 5;
    constexpr int maxTicks = 2000;
    wxTimer* timer = timer_.get();
    timer->Bind(wxEVT_TIMER, [timer, step, ran = ran_, ticks = 0](wxTimerEvent&) mutable {
        wxDialog* dialog = OpenModalDialog();
        if (dialog == nullptr && ++ticks < maxTicks)
            return;
        timer->Stop();
        if (dialog != nullptr) {
            *ran = true;
            step(*dialog);
        }
    });
    timer->Start(tickMs);
}

ModalWait::~ModalWait()
{
    timer_->Stop();
}
