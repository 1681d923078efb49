#pragma once
// OrgCombinationModel::UpdateCollectives hands its work to the installed
// updater: by default the combination action's own
// (OrgCombinationModel::RecomputeCollectives), which
// recomputes the organ's collective masks from the engaged collectives and the
// sounding state of every drawstop. Tests may install a recording double.
class OrgCombinationModel;

class OrgCollectiveSeam {
public:
    virtual ~OrgCollectiveSeam() = default;
    virtual void UpdateCollectives(OrgCombinationModel& organ) = 0;
};

// The installed updater, or the combination action's own. Never null.
OrgCollectiveSeam* GetOrgCollectiveSeam();
// Installs `updater` (not owned); null puts the combination action's own back.
OrgCollectiveSeam* SetOrgCollectiveSeam(OrgCollectiveSeam* updater);
