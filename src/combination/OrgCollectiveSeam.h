#pragma once
// The combination action recomputes the organ's collective masks and the
// sounding state of every drawstop from the engaged collectives
// (OrgFile::UpdateCollectives hands the work to the installed updater). The
// combination action installs its updater; tests install a recording double.
// Without one, OrgFile::UpdateCollectives does nothing.
class OrgFile;

class OrgCollectiveSeam {
public:
    virtual ~OrgCollectiveSeam() = default;
    virtual void UpdateCollectives(OrgFile& organ) = 0;
};

// The installed updater, or null. Not owned; reset to null between tests.
OrgCollectiveSeam* GetOrgCollectiveSeam();
void SetOrgCollectiveSeam(OrgCollectiveSeam* updater);
