#pragma once
// A windchest group: the stops that stand on one windchest. The sound engine
// mixes each group apart, applying the group's enclosures as gain, its
// tremulants as modulation and its pan position. The group is a control that
// is never shown on the console; its name is the control's name.
#include "model/OrgControl.h"
#include "model/OrgRelaxed.h"

#include <cstdint>

class OrgWindchest : public OrgControl {
public:
    static constexpr int MaxEntries = 6;

    OrgWindchest() = default;
    OrgWindchest(const OrgWindchest& other) = default;
    OrgWindchest& operator=(const OrgWindchest& other) = default;
    ~OrgWindchest() override;

    // Tremulant and enclosure users (1, 5), deletions (3, 6), exchanges (4, 7).
    int32_t OnStructureChange(uint32_t code, const StructureRef* first,
                              const StructureRef* second, wxString* names) override;
    // No effect; nothing calls it.
    virtual void SpareHook(int a, int b, int c, int d);

    // Reads `section`; an entry that names no enclosure or tremulant of the
    // organ (theOrganModel's counts) is reported and the list is emptied.
    void ReadDefinition(OrgIniValues& values, const wxString& section,
                        const wxString& defaultName);
    void WriteDefinition(OrgIniValues& writer, const wxString& section) const;
    // The pan position is the group's only user setting.
    void WriteSettings(OrgIniValues& writer, bool overBase, const wxString& section) const;

    // Used entries first; entries are indices (from 0) into the organ's
    // enclosure and tremulant arrays.
    int16_t NumberOfEnclosures = 0;
    int16_t NumberOfTremulants = 0;
    int16_t Enclosures[MaxEntries] = {};
    int16_t Tremulants[MaxEntries] = {};
    // 0..127, 64 = centre. The renderer reads it while the balance and
    // intonation dialogs change it, hence atomic (relaxed: a lone value).
    OrgRelaxed<int32_t> Panpot = 64;
    // The product of the group's enclosure factors, written by the block
    // renderer each block the group has voices; key up starts release voices
    // at this level.
    OrgRelaxed<double> currentGain = 1.0;
};
