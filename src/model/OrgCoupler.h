#pragma once
// A coupler: keys played on its source manual (manualIndex) also press keys on
// its destination manual, shifted and limited to a range of source notes. The
// organ's bass and discant couplers are couplers too; a unison-off coupler
// couples nothing but silences its manual's own stops while it is on.
#include "model/OrgDrawstop.h"
#include "model/OrgRelaxed.h"

#include <cstdint>

class OrgCoupler : public OrgDrawstop {
public:
    // Bits of couplerFlags. Bits 2 to 5 are read and kept; nothing consults them.
    static constexpr uint8_t FlagUnisonOff = 1;
    static constexpr uint8_t FlagNextUnisonInter = 2;  // CoupleToSubsequentUnisonIntermanualCouplers
    static constexpr uint8_t FlagNextUpwardInter = 4;  // CoupleToSubsequentUpwardIntermanualCouplers
    static constexpr uint8_t FlagNextDownwardInter = 8; // CoupleToSubsequentDownwardIntermanualCouplers
    static constexpr uint8_t FlagNextUpwardIntra = 16;  // CoupleToSubsequentUpwardIntramanualCouplers
    static constexpr uint8_t FlagNextDownwardIntra = 32; // CoupleToSubsequentDownwardIntramanualCouplers
    static constexpr uint8_t FlagBass = 64;     // the organ's bass coupler
    static constexpr uint8_t FlagDiscant = 128; // the organ's discant coupler

    // Every coupler starts this way before it is read or set.
    OrgCoupler() = default;
    OrgCoupler(const OrgCoupler& other) = default;
    OrgCoupler& operator=(const OrgCoupler& other) = default;
    ~OrgCoupler() override;

    // Shown when displayed, wherever it stands.
    bool IsVisible() const override;

    // The drawstop's state with the collective add and subtract masks applied.
    bool IsOn() const override;
    bool ResolveSounding(bool requested) const override;
    // Registers the state, re-couples the keys held on the source manual when
    // the effective state changes, switches the linked couplers and updates
    // the "Couplers" window; answers the previous on state.
    bool SetState(bool on) override;
    // Couples (on) or uncouples the keys held directly on the source manual,
    // one press or release per key and per change of the sounding bit.
    void SetSounding(bool on) override;
    int32_t OnStructureChange(uint32_t code, const StructureRef* first,
                              const StructureRef* second, wxString* names) override;

    // The propagation step of the key path: presses or releases the shifted
    // note on the destination manual while the coupler sounds and `note` lies
    // in firstKey..lastKey.
    void CoupleKey(int note, int velocity);
    // Whether it couples keys now. The key path goes by this and not by
    // IsOn: a crescendo step or collective changes IsOn at once, the sounding
    // state only when the organ re-evaluates it, and only that change moves
    // the held keys, so a key played in between would be coupled twice or
    // its release not at all.
    bool IsSounding() const { return (state & StateSounding) != 0; }

    // Definition section (named by the caller) and user-settings section.
    void ReadDefinition(OrgIniValues& values, const wxString& section);
    void WriteDefinition(OrgIniValues& writer, const wxString& section);
    void WriteSettings(OrgIniValues& writer, bool overBase) const;
    // Sets `name`: "Bass coupler", "Discant coupler", or the manual labels
    // with the shift ("II+I", "I+P sub", "III+II sup", "II+I +7").
    void GetDefaultName();

    bool IsUnisonOff() const { return (couplerFlags & FlagUnisonOff) != 0; }
    bool IsBass() const { return (couplerFlags & FlagBass) != 0; }
    bool IsDiscant() const { return (couplerFlags & FlagDiscant) != 0 && !IsBass(); }

    uint8_t couplerFlags = 0;
    int16_t destinationManual = 0; // 0..6
    OrgRelaxed<int16_t> keyShift = 0; // semitones added to the source note; read by the key path
    int16_t firstKey = 0;          // lowest coupled source note
    int16_t lastKey = 127;         // highest coupled source note
    int16_t currentKey = -1;       // bass and discant couplers: the key coupled now; -1 none

private:
    // (state or the add bit) and not the subtract bit of this coupler.
    bool ApplyMasks(bool state) const;
};
