#include "support/ModalSteps.h"

#include <wx/app.h>

#include <memory>

namespace {

void RunFrom(std::shared_ptr<std::vector<std::function<void()>>> steps, size_t next)
{
    if (next >= steps->size())
        return;
    wxTheApp->CallAfter([steps, next] {
        (*steps)[next]();
        RunFrom(steps, next + 1);
    });
}

} // namespace

void QueueModalSteps(std::vector<std::function<void()>> steps)
{
    RunFrom(std::make_shared<std::vector<std::function<void()>>>(std::move(steps)), 0);
}
