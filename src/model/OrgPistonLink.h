#pragma once
// What a drawstop needs of a reversible piston: the control it operates, its
// lamp, and its redraw. Reversible pistons implement this; a drawstop whose
// state changes relights every piston that targets it.
class OrgControl;

class OrgPistonLink {
public:
    // The control the piston operates (null when none).
    virtual OrgControl* GetTarget() = 0;
    // The lit flag: true shows the piston lit.
    virtual void SetLit(bool lit) = 0;
    // Queues a repaint of the piston (EVT_ORG_BUTTON_CHANGED).
    virtual void PostRedraw() = 0;

protected:
    ~OrgPistonLink() = default; // never deleted through this interface
};
