#include "combination/OrgRegSet.h"

void OrgRegSet::Init(int32_t newKind)
{
    kind = RegSetNone;
    tremulantMask = 0;
    divCouplerMask = 0;
    bassCoupler = false;
    discantCoupler = false;
    combinationNumber = 0;
    kind = newKind;
    const size_t count = newKind == RegSetDivisional ? 1 : 7;
    stopMasks.assign(count, 0);
    couplerMasks.assign(count, 0);
}

OrgRegSetPB::OrgRegSetPB(int32_t setKind)
{
    Init(setKind);
}

OrgRegSetPB::~OrgRegSetPB() = default;
OrgDivisional::~OrgDivisional() = default;
OrgFrameGeneral::~OrgFrameGeneral() = default;
OrgGeneral::~OrgGeneral() = default;

OrgRegSetDS::OrgRegSetDS(int32_t setKind)
{
    Init(setKind);
}

OrgRegSetDS::~OrgRegSetDS() = default;
OrgCollective::~OrgCollective() = default;
