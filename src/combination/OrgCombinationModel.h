#pragma once
// The organ state with its combination action: the pistons, generals and
// collectives the loaded organ owns, and the operations on the whole
// registration. OrgFile (in files/) derives from it and adds loading and
// saving; the combination action reaches the loaded organ through
// theOrganCombination, so it needs nothing above this layer.
#include "model/OrgModel.h"

#include <memory>
#include <vector>

class OrgCollective;
class OrgFrameGeneral;
class OrgGeneral;
class OrgPiston;

class OrgCombinationModel : public OrgModel {
public:
    OrgCombinationModel();
    ~OrgCombinationModel() override;

    // Recomputes the collective masks from the engaged collectives, then the
    // sounding state of every drawstop.
    void UpdateCollectives();

    // The general that holds the main registration: the main-registration
    // general, else the first general, else the first Setzer general.
    OrgFrameGeneral* GetGeneralMain();
    // The general that Setzer number `number` selects, or null beyond the
    // last Setzer general.
    OrgFrameGeneral* GetCombination(int number);
    // Recalls GetCombination(number); nothing for a number beyond.
    void SelectCombination(int number);
    // "C": recalls the main registration.
    void RecallGeneralMain();
    // "GC": the general-clear general, or every stop, coupler-list entry and
    // tremulant off.
    void RecallGeneralClear();
    // Moves the crescendo position by `delta` within 0..32.
    void StepCrescendo(int delta);
    // "Cresc SET": the registration joins the current crescendo step; false
    // (and nothing changed) while the crescendo is off.
    bool CrescendoSet();

    std::vector<std::unique_ptr<OrgPiston>> Pistons;
    std::vector<std::unique_ptr<OrgGeneral>> Generals;
    std::vector<std::unique_ptr<OrgGeneral>> FixGenerals;
    std::unique_ptr<OrgGeneral> GeneralClear;
    std::unique_ptr<OrgGeneral> GeneralMain;
    std::vector<std::unique_ptr<OrgFrameGeneral>> SetzerGenerals;
    std::vector<std::unique_ptr<OrgCollective>> CollAdd;
    std::vector<std::unique_ptr<OrgCollective>> CollSub;
};

// The loaded organ as the combination action sees it; null while none is
// loaded. Assigning it sets theOrganModel; it reads null once theOrganModel
// has been pointed elsewhere. Set through theOrgan (files/OrgFile.h).
class OrgCombinationPointer {
public:
    OrgCombinationPointer& operator=(OrgCombinationModel* organ)
    {
        organ_ = organ;
        theOrganModel = organ;
        return *this;
    }
    OrgCombinationModel* get() const { return theOrganModel == organ_ ? organ_ : nullptr; }
    OrgCombinationModel* operator->() const { return get(); }
    OrgCombinationModel& operator*() const { return *get(); }
    operator OrgCombinationModel*() const { return get(); }

private:
    OrgCombinationModel* organ_ = nullptr;
};
extern OrgCombinationPointer theOrganCombination;
