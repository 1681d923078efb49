#include "model/OrgDivisionalLink.h"

namespace {

// Written at static initialisation, read on the GUI thread.
OrgDivisionalLink* installed = nullptr;

} // namespace

OrgDivisionalLink* GetOrgDivisionalLink()
{
    return installed;
}

void SetOrgDivisionalLink(OrgDivisionalLink* link)
{
    installed = link;
}
