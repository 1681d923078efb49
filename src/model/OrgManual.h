#pragma once
// A manual: one keyboard division (0 the pedal, 1..6 the manuals). It owns the
// division's stops, couplers and divisionals and lists the organ tremulants
// that belong to it.
#include "model/OrgControl.h"
#include "model/OrgDivisionalLink.h"
#include "model/OrgRelaxed.h"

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
    // The most keys the console draws of one keyboard.
    static constexpr int DrawnKeys = 85;
    static constexpr int MaxTremulants = 10;

    OrgManual();
    OrgManual(const OrgManual&) = delete;
    OrgManual& operator=(const OrgManual&) = delete;
    ~OrgManual() override;

    // Draws the keyboard from the current key states; never a hit.
    bool Paint(int x, int y, OrgCanvas* canvas) override;
    // x, width and height of rect, y from rectTop.
    OrgRect16 GetRect() const override;
    // Displayed, the console shows manuals (not the compact view, "Show
    // manuals" on) and the organ has a console panel.
    bool IsVisible() const override;
    // The tremulant codes on `tremulants`, after the layout codes.
    int32_t OnStructureChange(uint32_t code, const StructureRef* first,
                              const StructureRef* second, wxString* names) override;

    // Presses (velocity > 0) or releases one key: remaps the short octave
    // (direct notes only), counts the key, hands a direct key to the sostenuto,
    // the couplers and the bass and discant couplers, starts the pipes of the
    // sounding stops when the key starts sounding while unison is on and
    // stops them when a key that started so stops sounding, whatever unison
    // is then (keyPlaysStops), and echoes the key on the manual's MIDI
    // output: a press within the range while unison is on, and the release
    // of every press it echoed, to where that press went. `coupled` is set when
    // `viaCoupler` presses the key. Runs on the MIDI callback thread and on
    // the GUI thread; it holds the MIDI critical section itself. Answers the
    // index of the key the note reached when that key is held directly after
    // the call (a press's, whether or not it was held before), else -1: what
    // a MIDI input lets go of later by ReleaseKeyAtIndex.
    int SetKeyState(int note, int velocity, bool coupled, OrgCoupler* viaCoupler);
    // Releases every held key (Panic), each stopping what its start began,
    // and clears the stops' sounding marks.
    void ResetKeyStates();

    // The manual's section (Manual%03d / Man%d): its keys, then its stops,
    // couplers (with the automatic octave and unison couplers), divisionals
    // and tremulant list, each child from its own section.
    void ReadDefinition(OrgIniValues& values, const wxString& section);
    void WriteDefinition(OrgIniValues& writer, const wxString& section);
    // The MIDI input, output, audio port and note range dialog.
    bool EditMidiSettings() override;
    // Volume and audio port into the per-organ settings section `section`.
    void WriteSettings(OrgIniValues& writer, bool overBase, const wxString& section) const;
    // Releases key index `key` on the direct path, without the short-octave
    // remapping (the sostenuto's release of its sustained keys).
    void ReleaseKeyAtIndex(int key);

    bool keyColourInverted = false;
    bool keyColourWooden = false;
    int16_t keysTop = 0;
    int16_t rectTop = 0;
    int16_t pistonsTop = 0;
    int16_t keyStates[KeyCount] = {};
    // The note-on each sounding key's press sent on the MIDI output, as
    // (status << 8) | note; 0 when it sent none. Its release sends the
    // note-off to exactly that. Under the MIDI lock, as the key words.
    uint16_t keyEchoes[KeyCount] = {};
    // 1 while the key sounds the manual's own stops: it started sounding
    // while unison was on. Its end stops their pipes by this, whatever unison
    // became meanwhile, and a stop drawn or pushed in while keys are held
    // starts or stops its pipe on these keys only. Under the MIDI lock, as
    // the key words.
    uint8_t keyPlaysStops[KeyCount] = {};
    int16_t logicalKeyCount = 1;
    int16_t firstAccessibleKey = 1;
    int16_t firstMidiNote = 0;
    int16_t accessibleKeyCount = 0;
    int16_t midiInput = 1;
    int16_t tremulantCount = 0;
    int16_t tremulants[MaxTremulants] = {}; // 1-based organ tremulant numbers
    int32_t outPort = 0;
    OrgRelaxed<int16_t> volume = 100; // read by the key path while the editor previews it
    int16_t midiLowNote = 0;
    int16_t midiHighNote = 127;
    // The division's controls in definition order; each list's size is its count.
    std::vector<std::unique_ptr<OrgStop>> stops;
    std::vector<std::unique_ptr<OrgCoupler>> couplers;
    std::vector<OrgDivisionalPtr> divisionals;

private:
    // SetKeyState after the short-octave step.
    void ApplyKey(int note, int velocity, bool coupled, OrgCoupler* viaCoupler);
    // The lowest (bass) or highest held direct key below accessibleKeyCount; -1 none.
    int LowestHeldKey() const;
    int HighestHeldKey() const;
    // Moves the bass or discant coupler to `key` (see SetKeyState).
    void TrackCoupler(OrgCoupler& coupler, int key, int velocity);
};
