#pragma once
// The "Couplers" window as the couplers see it. The window installs itself
// while it is open and leaves when it closes; tests install a double.
class CouplerFrameSeam {
public:
    virtual ~CouplerFrameSeam() = default;
    // Sets the check boxes of manual `manual` from its couplers' on bits.
    virtual void UpdateManual(int manual) = 0;
};

// The open window, or null. Not owned; reset to null between tests.
CouplerFrameSeam* GetCouplerFrameSeam();
void SetCouplerFrameSeam(CouplerFrameSeam* frame);
