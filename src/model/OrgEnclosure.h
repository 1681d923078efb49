#pragma once
// An enclosure (swell box): a console control whose value 0..127 is the
// shutter position; windchest groups name enclosures by their index.
#include "model/OrgControl.h"

class OrgEnclosure : public OrgDispControl {
public:
    OrgEnclosure();
    OrgEnclosure(const OrgEnclosure& other) = default;
    OrgEnclosure& operator=(const OrgEnclosure& other) = default;
    ~OrgEnclosure() override;

    int GetMaxValue() const override;
    // Without a device context a hit test; the face is not drawn yet.
    bool Paint(int x, int y, wxDC* dc, wxDC* frontDc) override;
};
