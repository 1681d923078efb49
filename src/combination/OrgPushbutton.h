#pragma once
// A push button: a circular console button with a lamp that acts when it is
// clicked or matched by MIDI. Reversible pistons and the registration buttons
// derive from it; what a button does is its Operate.
#include "model/OrgControl.h"

#include <cstdint>

class OrgPushbutton : public OrgPushable {
public:
    OrgPushbutton();
    OrgPushbutton(const OrgPushbutton& other) = default;
    OrgPushbutton& operator=(const OrgPushbutton& other) = default;
    ~OrgPushbutton() override;

    // Without a device context a hit test; the face is not drawn yet.
    bool Paint(int x, int y, wxDC* dc, wxDC* frontDc) override;
    // What the button does; nothing here.
    virtual void Operate(int argument);

    int16_t imageNum = 1;     // pair of button images 1..14
    bool labelOnLeft = false; // DispKeyLabelOnLeft
    bool lit = false;         // the lamp
};
