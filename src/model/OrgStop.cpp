#include "model/OrgStop.h"

OrgStop::~OrgStop() = default;

bool OrgStop::IsVisible() const
{
    return displayed;
}
