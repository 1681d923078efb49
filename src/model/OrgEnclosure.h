#pragma once
// An enclosure (swell box): its position, 0 (closed) to 127 (open), scales the
// volume of the windchest groups that sit in it, down to `minimumLevel` when
// closed. An expression pedal on MIDI input `midiInputNumber` or the mouse
// wheel over its pedal on the console moves it; enclosures on the same input
// move together. The console draws it as a small pedal in perspective in a
// centred row below the keyboards.
#include "model/OrgControl.h"
#include "model/OrgRelaxed.h"

#include <array>
#include <cstdint>

class OrgEnclosure : public OrgDispControl {
public:
    // The pedal's cell in the enclosure row: one every Pitch pixels.
    static constexpr int Pitch = 52;
    static constexpr int Width = 46;
    static constexpr int Height = 61;

    OrgEnclosure();
    OrgEnclosure(const OrgEnclosure& other) = default;
    OrgEnclosure& operator=(const OrgEnclosure& other) = default;
    ~OrgEnclosure() override;

    // The MIDI-listen dialog of the enclosure's input function; true on OK.
    bool EditMidiSettings() override;
    // Displayed, not the compact view, pedals shown, and the organ has a
    // console panel.
    bool IsVisible() const override;
    int GetMaxValue() const override;
    // Draws the pedal; without a canvas a hit test of its rectangle. Always
    // false with a canvas.
    bool Paint(int x, int y, OrgCanvas* canvas) override;
    // Places the pedal in the console panel's enclosure row by `number`.
    void UpdateRect() override;

    // Moves the enclosure to `v` (clamped to 0..127) unless `v` lies in the
    // dead band around the current position, then tells its input, which
    // moves the enclosures sharing it and posts their change notices.
    void SetValue(int32_t v);
    // The position: the low byte of `value` as a signed number, 0..127.
    int GetPosition() const;

    // The four corners of the pedal plate for position `v` in a pedal whose
    // rectangle is `r`: upper left, upper right, lower right, lower left.
    static std::array<OrgPixel, 4> PlateCorners(const OrgRect16& r, int v);

    void ReadDefinition(OrgIniValues& values, const wxString& section);
    void WriteDefinition(OrgIniValues& writer, const wxString& section);

    OrgRelaxed<int16_t> minimumLevel = 0; // percent of the volume let through when closed, 0..100
    int16_t midiInputNumber = 1; // enclosure input 1..6: function and analog input + 1

private:
    void StorePosition(int position);
};
