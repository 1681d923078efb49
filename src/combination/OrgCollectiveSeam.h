#pragma once
// OrgFile::UpdateCollectives hands its work to the installed updater: by
// default the combination action's own (OrgFile::RecomputeCollectives), which
// recomputes the organ's collective masks from the engaged collectives and the
// sounding state of every drawstop. Tests may install a recording double.
class OrgFile;

class OrgCollectiveSeam {
public:
    virtual ~OrgCollectiveSeam() = default;
    virtual void UpdateCollectives(OrgFile& organ) = 0;
};

// The installed updater, or the combination action's own. Never null.
OrgCollectiveSeam* GetOrgCollectiveSeam();
// Installs `updater` (not owned); null puts the combination action's own back.
OrgCollectiveSeam* SetOrgCollectiveSeam(OrgCollectiveSeam* updater);
