#pragma once
// A coupler: keys played on its source manual (manualIndex) also press keys on
// its destination manual, shifted and limited to a range of source notes. The
// organ's bass and discant couplers are couplers too.
#include "model/OrgDrawstop.h"

#include <cstdint>

class OrgCoupler : public OrgDrawstop {
public:
    // Bits of couplerFlags.
    static constexpr uint8_t FlagUnisonOff = 1;
    static constexpr uint8_t FlagBass = 64;     // the organ's bass coupler
    static constexpr uint8_t FlagDiscant = 128; // the organ's discant coupler

    // Every coupler starts this way before it is read or set.
    OrgCoupler() = default;
    OrgCoupler(const OrgCoupler& other) = default;
    OrgCoupler& operator=(const OrgCoupler& other) = default;
    ~OrgCoupler() override;

    // Shown when displayed, wherever it stands.
    bool IsVisible() const override;

    uint8_t couplerFlags = 0;
    int16_t destinationManual = 0; // 0..6
    int16_t keyShift = 0;          // semitones added to the source note
    int16_t firstKey = 0;          // lowest coupled source note
    int16_t lastKey = 127;         // highest coupled source note
    int16_t currentKey = -1;       // bass and discant couplers: the key coupled now; -1 none
};
