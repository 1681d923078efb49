#include "model/SostenutoCpl.h"

SostenutoCpl::~SostenutoCpl() = default;

bool SostenutoCpl::IsVisible() const
{
    return displayed;
}

bool SostenutoCpl::IsOn() const
{
    return OrgDrawstop::IsOn();
}
