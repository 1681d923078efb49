#pragma once
// The organ's crescendo: a control that is never shown on the console; its
// value is the crescendo position, 0 at rest, 1..32 the current step.
#include "model/OrgControl.h"

class OrgCrescendo : public OrgControl {
public:
    static constexpr int Steps = 32;

    OrgCrescendo() = default;
    OrgCrescendo(const OrgCrescendo& other) = default;
    OrgCrescendo& operator=(const OrgCrescendo& other) = default;
    ~OrgCrescendo() override;

    int GetMaxValue() const override;
};
