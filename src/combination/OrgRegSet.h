#pragma once
// Registration sets: stored stop combinations. OrgRegSet holds the
// registration; OrgRegSetPB carries it on a push button (divisionals,
// generals, Setzer generals) and OrgRegSetDS on a drawstop (collectives).
#include "combination/OrgPushbutton.h"
#include "model/OrgDrawstop.h"

#include <cstdint>
#include <vector>

enum RegSetKind : int32_t {
    RegSetNone = 0,
    RegSetDivisional = 1,
    RegSetGeneral = 2,
    RegSetSetzerGeneral = 3,
    RegSetCollective = 4,
};

class OrgRegSet {
public:
    // Empties the set and gives it `kind`: one mask per array for a
    // divisional, seven (one per manual) for every other kind. isFix stays.
    void Init(int32_t kind);

    int32_t combinationNumber = 0; // Setzer number of a general; index of a divisional
    bool isFix = false;            // a fix general
    int32_t kind = RegSetNone;
    std::vector<uint64_t> stopMasks;
    std::vector<uint64_t> couplerMasks;
    uint32_t tremulantMask = 0;
    uint32_t divCouplerMask = 0;
    bool bassCoupler = false;
    bool discantCoupler = false;

protected:
    OrgRegSet() = default;
    ~OrgRegSet() = default;
    OrgRegSet(const OrgRegSet&) = default;
    OrgRegSet& operator=(const OrgRegSet&) = default;
};

class OrgRegSetPB : public OrgPushbutton, public OrgRegSet {
public:
    explicit OrgRegSetPB(int32_t kind);
    OrgRegSetPB(const OrgRegSetPB& other) = default;
    OrgRegSetPB& operator=(const OrgRegSetPB& other) = default;
    ~OrgRegSetPB() override;
};

class OrgDivisional : public OrgRegSetPB {
public:
    OrgDivisional() : OrgRegSetPB(RegSetDivisional) {}
    ~OrgDivisional() override;
};

class OrgFrameGeneral : public OrgRegSetPB {
public:
    OrgFrameGeneral() : OrgRegSetPB(RegSetSetzerGeneral) {}
    ~OrgFrameGeneral() override;

protected:
    explicit OrgFrameGeneral(int32_t kind) : OrgRegSetPB(kind) {}
};

class OrgGeneral : public OrgFrameGeneral {
public:
    OrgGeneral() : OrgFrameGeneral(RegSetGeneral) {}
    ~OrgGeneral() override;
};

class OrgRegSetDS : public OrgDrawstop, public OrgRegSet {
public:
    explicit OrgRegSetDS(int32_t kind);
    OrgRegSetDS(const OrgRegSetDS& other) = default;
    OrgRegSetDS& operator=(const OrgRegSetDS& other) = default;
    ~OrgRegSetDS() override;
};

class OrgCollective : public OrgRegSetDS {
public:
    OrgCollective() : OrgRegSetDS(RegSetCollective) {}
    ~OrgCollective() override;
};
