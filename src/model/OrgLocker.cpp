#include "model/OrgLocker.h"

OrgLocker::~OrgLocker() = default;

void OrgLocker::Operate()
{
    Push();
}
