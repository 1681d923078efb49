#pragma once
// A manual: one keyboard division (0 the pedal, 1..6 the manuals). It owns the
// division's stops, couplers and divisionals and lists the organ tremulants
// that belong to it.
#include "model/OrgControl.h"

#include <cstdint>
#include <memory>
#include <vector>

class OrgCoupler;
class OrgDivisional;
class OrgStop;

// Short names of the manuals by number: "P" (the pedal), "I" .. "VI".
extern const wxString ManualLabels[7];

class OrgManual : public OrgDispControl {
public:
    static constexpr int KeyCount = 192;
    static constexpr int MaxTremulants = 10;

    OrgManual();
    OrgManual(const OrgManual&) = delete;
    OrgManual& operator=(const OrgManual&) = delete;
    ~OrgManual() override;

    // Draws nothing: the console panel draws the keyboards.
    bool Paint(int x, int y, wxDC* dc, wxDC* frontDc) override;
    // x, width and height of rect, y from rectTop.
    OrgRect16 GetRect() const override;

    bool keyColourInverted = false;
    bool keyColourWooden = false;
    int16_t keysTop = 0;
    int16_t rectTop = 0;
    int16_t pistonsTop = 0;
    int16_t keyStates[KeyCount] = {};
    int16_t logicalKeyCount = 1;
    int16_t firstAccessibleKey = 1;
    int16_t firstMidiNote = 0;
    int16_t accessibleKeyCount = 0;
    int16_t midiInput = 1;
    int16_t tremulantCount = 0;
    int16_t tremulants[MaxTremulants] = {}; // 1-based organ tremulant numbers
    int32_t outPort = 0;
    int16_t volume = 100;
    int16_t midiLowNote = 0;
    int16_t midiHighNote = 127;
    // The division's controls in definition order; each list's size is its count.
    std::vector<std::unique_ptr<OrgStop>> stops;
    std::vector<std::unique_ptr<OrgCoupler>> couplers;
    std::vector<std::unique_ptr<OrgDivisional>> divisionals;
};
