#pragma once
// A reversible piston: a push button that reverses one drawstop of the organ
// (a stop or coupler of a division, a tremulant, or a collective), lights
// with it, and keeps pointing at it while the editor rearranges the organ.
#include "combination/OrgPushbutton.h"
#include "model/OrgDrawstop.h"
#include "model/OrgPistonLink.h"

#include <cstdint>

class OrgPiston : public OrgPushbutton, public OrgPistonLink {
public:
    // Target kinds (GetTargetKind).
    enum TargetKind { KindStop = 0, KindCoupler = 1, KindTremulant = 2, KindCollAdd = 3, KindCollSub = 4 };
    static constexpr int KindCount = 5;
    // The kind keywords, in the order of TargetKind.
    static const wxString& KindKeyword(int kind);

    // A push button without a target. Installs the organ's piston walk for
    // the drawstops' relighting unless a walk is installed already.
    OrgPiston();
    OrgPiston(const OrgPiston& other) = default;
    OrgPiston& operator=(const OrgPiston& other) = default;
    ~OrgPiston() override;

    // 0 STOP, 1 COUPLER, 3 COLLADD, 4 COLLSUB; any other text counts as 2.
    int GetTargetKind() const;
    // The drawstop the piston reverses; null for a kind text that is none of
    // the keywords, a manual outside the organ or an object number outside
    // its list (so nothing unknown is operated or relit).
    OrgDrawstop* GetTarget() override;

    // Pushes the target once; the argument is not used.
    void Operate(int argument) override;
    // Layout codes, then the reference follows the edit; query codes append
    // "\n" and the plain name. Answers 1.
    int32_t OnStructureChange(uint32_t code, const StructureRef* first,
                              const StructureRef* second, wxString* names) override;

    // OrgPistonLink
    void SetLit(bool on) override;
    void PostRedraw() override;

    // ObjectType, ManualNumber, ObjectNumber, then the push-button keys;
    // the lamp starts as the target's inverted display.
    void ReadDefinition(OrgIniValues& reader, const wxString& section);
    void WriteDefinition(OrgIniValues& writer, const wxString& section);
    // MIDI assignment and shortcut into ReversiblePiston%03d / Pis%d.
    void WriteSettings(OrgIniValues& writer, bool overBase) const;

    wxString kindText;        // ObjectType: one of the kind keywords
    int32_t objectNumber = 0; // the target's index in its list (ObjectNumber - 1)
};

// Lets a drawstop that changes relight the organ's reversible pistons aimed
// at it (the model's forEachReversiblePiston hook), unless another walk is
// installed. The program's wiring calls it; every piston calls it too, so a
// model built without that wiring relights its pistons as well.
void InstallPistonRelighting();
