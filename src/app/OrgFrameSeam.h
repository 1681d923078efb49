#pragma once
// What the organ model and its controls ask of the main frame: marking the
// per-organ settings modified (which starts the frame's save timer or saves at
// once), and rebuilding the enclosure meters from the loaded model. The frame
// installs itself; tests install a recording double. Without one the calls do
// nothing.
class OrgFrameSeam {
public:
    virtual ~OrgFrameSeam() = default;
    virtual void SetModified(bool modified, bool saveNow) = 0;
    // Reads theOrgan; with NumberOfEnclosures 0 it only removes the meters.
    virtual void CreateEnclosureMeters() = 0;
};

// The installed frame, or null. Not owned; reset to null between tests.
OrgFrameSeam* GetOrgFrameSeam();
void SetOrgFrameSeam(OrgFrameSeam* frame);
