#include "model/OrgCoupler.h"

OrgCoupler::~OrgCoupler() = default;

bool OrgCoupler::IsVisible() const
{
    return displayed;
}
