#include "platform/BusyFeedback.h"

#include <utility>

namespace {

BusyFeedback* installed_ = nullptr;

} // namespace

BusyFeedback* SetBusyFeedback(BusyFeedback* feedback)
{
    return std::exchange(installed_, feedback);
}

// Each scope ends on the implementation it began on, even when another one was
// installed meanwhile.
OrgBusyCursor::OrgBusyCursor() : feedback_(installed_)
{
    if (feedback_ != nullptr)
        feedback_->BeginBusyCursor();
}

OrgBusyCursor::~OrgBusyCursor()
{
    if (feedback_ != nullptr)
        feedback_->EndBusyCursor();
}

OrgInputBlock::OrgInputBlock() : feedback_(installed_)
{
    if (feedback_ != nullptr)
        feedback_->BeginInputBlock();
}

OrgInputBlock::~OrgInputBlock()
{
    if (feedback_ != nullptr)
        feedback_->EndInputBlock();
}
