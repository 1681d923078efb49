#include "model/OrgFrameLink.h"

#include "platform/OrgReplaceable.h"

namespace {
OrgReplaceable<OrgFrameLink*> frame_;
} // namespace

OrgFrameLink* GetOrgFrameLink()
{
    return frame_.Find();
}

OrgFrameLink* SetOrgFrameLink(OrgFrameLink* frame)
{
    return frame_.Set(frame);
}
