#pragma once
// A tremulant: a drawstop of the whole organ. While it is on, the sound engine
// modulates the amplitude and pitch of every windchest group that lists it;
// the modulation fades in over StartRate and out over StopRate. Three MIDI
// controllers set the period and the two depths while the organ plays, a
// hybrid organ output switches a MIDI note at two phase angles of every cycle,
// and linked tremulants switch with it. Tremulants are known by their index in
// the organ's tremulant array.
#include "model/OrgDrawstop.h"
#include "model/OrgRelaxed.h"

#include <cstdint>
#include <utility>
#include <vector>

class OrgTremulant : public OrgDrawstop {
public:
    // Bounds of the values the program keeps (and accepts when reading).
    static constexpr int MinPeriod = 150; // milliseconds
    static constexpr int MaxPeriod = 500;

    OrgTremulant() = default;
    OrgTremulant(const OrgTremulant& other) = default;
    OrgTremulant& operator=(const OrgTremulant& other) = default;
    ~OrgTremulant() override;

    // OrgControl
    void ShowContextMenu(wxWindow* window) override;
    // Layout codes, then link lists on deletion (3) and exchange (4).
    int32_t OnStructureChange(uint32_t code, const StructureRef* first,
                              const StructureRef* second, wxString* names) override;
    // OrgDispControl: the "Tremulant settings" dialog.
    void EditIntonation() override;
    // OrgDrawstop: switches the linked tremulants first, then itself.
    bool SetState(bool on) override;
    // With an organ, the collective masks force it on (add) or off (subtract).
    bool IsOn() const override;
    bool ResolveSounding(bool requested) const override;
    void SetSounding(bool sounding) override;

    // The context menu's items (command id, untranslated text) in menu order.
    static std::vector<std::pair<int, wxString>> ContextMenuItems();

    // A control-change message: `channel` 1..16, `controller` 0..127, `value`.
    void HandleMidiController(int channel, int controller, int value);

    void ReadDefinition(OrgIniValues& values, const wxString& section);
    void WriteDefinition(OrgIniValues& writer, const wxString& section);
    void WriteSettings(OrgIniValues& writer, bool overBase, const wxString& section) const;

    // The values the renderer reads every block are relaxed atomics: the GUI
    // (MIDI controllers, the settings dialog) writes them at any time.
    OrgRelaxed<int32_t> Period = 100;     // milliseconds per cycle
    OrgRelaxed<int16_t> StartRate = 5;    // tenths of a second to full depth
    OrgRelaxed<int16_t> StopRate = 5;     // tenths of a second back to nothing
    OrgRelaxed<int16_t> AmpModDepth = 1;  // percent of the gain
    OrgRelaxed<int16_t> TuneModDepth = 0; // pitch depth
    int16_t PeriodMidiCtrl = 0;    // controller number + 1; 0 none
    int16_t AmpMidiCtrl = 0;
    int16_t TuneMidiCtrl = 0;
    int16_t PeriodMidiChannel = 0; // 1..16; 0 none
    int16_t AmpMidiChannel = 0;
    int16_t TuneMidiChannel = 0;
    int16_t PeriodMin = 0;         // controller value of the shortest period
    int16_t AmpMin = 0;
    int16_t TuneMin = 0;
    int16_t PeriodMax = 127;       // controller value of the longest period
    int16_t AmpMax = 127;
    int16_t TuneMax = 127;
    OrgRelaxed<int16_t> HCtrl = 0; // hybrid output: channel (1..16) x 256 + note; 0 none
    OrgRelaxed<int16_t> HOn = 0;   // phase angle in degrees where the note goes on
    OrgRelaxed<int16_t> HOff = 0;  // and off
    OrgRelaxed<bool> HOutputOn = false; // the note is on; the sound engine's

private:
    // The mask bit of this tremulant, 0 when it is not in the organ's array
    // (or beyond the 32 bits of the masks).
    uint32_t CollectiveBit() const;

    // True while SetState follows this tremulant's links: a chain of links
    // that comes back here stops instead of going round for ever.
    bool switching_ = false;
};
