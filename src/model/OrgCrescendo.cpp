/*
 * Gives the crescendo its range: GetMaxValue answers Steps, 32, the highest position.
 */
#include "model/OrgCrescendo.h"

OrgCrescendo::~OrgCrescendo() = default;

int OrgCrescendo::GetMaxValue() const
{
    return Steps;
}
