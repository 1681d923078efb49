#pragma once
// The sostenuto coupler: like a piano's sostenuto pedal on one manual. The keys
// held directly on its manual when it starts sounding are captured; a captured
// key that the player then releases keeps sounding until the sostenuto is
// disengaged. Keys pressed later, and keys held only through couplers, behave
// normally. Its section is "Sost" in both key forms.
#include "model/OrgDrawstop.h"

#include <bitset>
#include <cstdint>

class SostenutoCpl : public OrgDrawstop {
public:
    // Direct key events never go beyond key index 84 of a manual.
    static constexpr int KeyPositions = 85;

    SostenutoCpl() = default;
    SostenutoCpl(const SostenutoCpl& other) = default;
    SostenutoCpl& operator=(const SostenutoCpl& other) = default;
    ~SostenutoCpl() override;

    // Shown when displayed, wherever it stands.
    bool IsVisible() const override;
    // The drawstop's state: no collective acts on it.
    bool IsOn() const override;
    // Follows no links and updates no other window.
    bool SetState(bool on) override;
    // Captures the held keys when it starts sounding, releases the sustained
    // ones when it stops.
    void SetSounding(bool on) override;
    // Code 11 lists it when its manual is to be deleted; code 12 moves it with
    // its manual.
    int32_t OnStructureChange(uint32_t code, const StructureRef* first,
                              const StructureRef* second, wxString* names) override;

    // Offered each direct press and release of its manual while it sounds
    // (key index from the manual's firstMidiNote); true when it holds the
    // event back. Runs on the MIDI callback thread under the MIDI lock.
    bool FilterKey(int32_t key, bool on);
    // The two halves of SetSounding, each under the MIDI lock.
    void CaptureKeys();
    void ReleaseKeys();

    // Man, then the drawstop keys.
    void ReadDefinition(OrgIniValues& values, const wxString& section);
    void WriteDefinition(OrgIniValues& writer, const wxString& section);
    // The user settings; with `number` 0 the section is `prefix` itself ("Sost").
    void WriteSettings(OrgIniValues& writer, bool overBase, wxString& prefix) const;

    std::bitset<KeyPositions> capturedKeys;  // held directly when it started sounding
    std::bitset<KeyPositions> sustainedKeys; // captured keys released since; held by it
    bool releasing = false;                  // it is releasing its sustained keys
};
