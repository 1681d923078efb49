#include "model/OrgManual.h"

#include "model/ConsolePanelLink.h"
#include "model/OrgModel.h"
#include "foundation/OrgConfig.h"
#include "foundation/MidiCriticalSection.h"
#include "foundation/MidiOutput.h"
#include "model/OrgCanvas.h"
#include "model/OrgControlHooks.h"
#include "model/OrgCoupler.h"
#include "model/OrgStop.h"
#include "model/SostenutoCpl.h"
#include "model/OrgEngineLink.h"

#include <algorithm>

const wxString ManualLabels[7] = {"P", "I", "II", "III", "IV", "V", "VI"};

namespace {

// The short octave of a manual whose key index 0 is note 36: the lowest
// octave's missing sharps are played by the keys from 40 up. A note of the
// lowest four that is not remapped acts as a release.
int ShortOctaveNote(int note, int& velocity)
{
    // The engine's copy: this runs on the MIDI input thread, while the GUI
    // thread may change the setting.
    const int mode = ShortOctaveMode();
    if (mode == 1) {
        // Starting with E: 42 plays C and 44 plays D.
        if (note == 42)
            return 36;
        if (note == 44)
            return 38;
    } else if (mode == 2) {
        // Starting with C: 40 plays C, 42 D and 44 E.
        if (note == 40)
            return 36;
        if (note == 42)
            return 38;
        if (note == 44)
            return 40;
    } else {
        return note;
    }
    if (note <= 39)
        velocity = 0;
    return note;
}

} // namespace

OrgManual::OrgManual()
{
    flags = FlagRedrawOnClick;
}

OrgManual::~OrgManual()
{
    // Last to first, as the arrays were built.
    while (!divisionals.empty())
        divisionals.pop_back();
    while (!couplers.empty())
        couplers.pop_back();
    while (!stops.empty())
        stops.pop_back();
}

bool OrgManual::Paint(int, int, OrgCanvas* canvas)
{
    if (canvas == nullptr)
        return false;
    int16_t states[DrawnKeys];
    {
        // The MIDI thread writes the key words under this lock; draw a copy.
        MidiLock lock;
        std::copy_n(keyStates, DrawnKeys, states);
    }
    canvas->DrawKeyboard(*this, states);
    return false;
}

OrgRect16 OrgManual::GetRect() const
{
    OrgRect16 r = rect;
    r.y = rectTop;
    return r;
}

bool OrgManual::IsVisible() const
{
    if (!displayed || IsConsoleCompactView())
        return false;
    if (const ConsolePanelLink* panel = GetConsolePanelLink(); panel && !panel->AreManualsShown())
        return false;
    return !(theOrganModel && theOrganModel->NoCPanel);
}

int32_t OrgManual::OnStructureChange(uint32_t code, const StructureRef* first,
                                     const StructureRef* second, wxString* names)
{
    OrgDispControl::OnStructureChange(code, first, second, names);
    const int used = std::clamp<int>(tremulantCount, 0, MaxTremulants);
    switch (code) {
    case SC_TremulantDeleteQuery:
        if (first && names)
            for (int i = 0; i < used; ++i)
                if (tremulants[i] == first->index + 1)
                    *names += "\n" + GetPlainName();
        break;
    case SC_TremulantDeleted:
        if (first) {
            int kept = 0;
            for (int i = 0; i < used; ++i) {
                const int16_t entry = tremulants[i];
                if (entry == first->index + 1)
                    continue;
                tremulants[kept++] = static_cast<int16_t>(entry > first->index + 1 ? entry - 1 : entry);
            }
            for (int i = kept; i < MaxTremulants; ++i)
                tremulants[i] = 0;
            tremulantCount = static_cast<int16_t>(kept);
        }
        break;
    case SC_TremulantMoved:
        if (first && second)
            for (int i = 0; i < used; ++i) {
                if (tremulants[i] == first->index + 1)
                    tremulants[i] = static_cast<int16_t>(second->index + 1);
                else if (tremulants[i] == second->index + 1)
                    tremulants[i] = static_cast<int16_t>(first->index + 1);
            }
        break;
    default:
        break;
    }
    return 1;
}

int OrgManual::SetKeyState(int note, int velocity, bool coupled, OrgCoupler* viaCoupler)
{
    // The MIDI input already holds it; the GUI-thread callers (PC keyboard,
    // coupler and sostenuto switching) would otherwise race the MIDI thread
    // on the key words.
    MidiLock lock;
    if (!coupled && firstMidiNote == 36)
        note = ShortOctaveNote(note, velocity);
    ApplyKey(note, velocity, coupled, viaCoupler);
    const int key = note - firstMidiNote;
    return key >= 0 && key < KeyCount && (keyStates[key] & 1) != 0 ? key : -1;
}

void OrgManual::ApplyKey(int note, int velocity, bool coupled, OrgCoupler* viaCoupler)
{
    const int key = note - firstMidiNote;
    if (key < 0 || key < firstAccessibleKey - 1 || key >= logicalKeyCount || key >= KeyCount)
        return;
    if (!coupled && key >= accessibleKeyCount)
        return;
    const bool on = velocity != 0;
    int16_t& word = keyStates[key];
    bool changed = false;
    bool unison = true;

    if (coupled) {
        if ((word >> 1) == 0 && !on)
            return; // a release without a press: this manual was reset meanwhile
        const int before = word;
        word = static_cast<int16_t>(word + (on ? 2 : -2));
        changed = (before == 0) != (word == 0);
        if (viaCoupler && (viaCoupler->couplerFlags & OrgCoupler::FlagNextUnisonInter)) {
            for (const auto& coupler : couplers)
                if (coupler && coupler->IsUnisonOff() && coupler->IsOn()) {
                    unison = false;
                    break;
                }
        }
        // A coupled key goes no further than this manual: coupling is one
        // level deep, so no cycle of couplers can recurse.
    } else {
        if (theOrganModel && theOrganModel->Sostenuto) {
            SostenutoCpl& sostenuto = *theOrganModel->Sostenuto;
            if (sostenuto.manualIndex == manualIndex &&
                (sostenuto.state & OrgDrawstop::StateSounding) && sostenuto.FilterKey(key, on))
                return;
        }
        if (((word & 1) != 0) == on)
            return;
        changed = word <= 1; // no coupler holds it
        word = static_cast<int16_t>(word ^ 1);
        for (const auto& coupler : couplers) {
            if (!coupler)
                continue;
            if (!coupler->IsUnisonOff())
                coupler->CoupleKey(note, velocity); // when it sounds
            else if (coupler->IsOn())
                unison = false;
        }
        if (theOrganModel) {
            if (OrgCoupler* bass = theOrganModel->BassCoupler.get(); bass && bass->manualIndex == manualIndex)
                TrackCoupler(*bass, LowestHeldKey(), velocity);
            if (OrgCoupler* discant = theOrganModel->DiscantCoupler.get();
                discant && discant->manualIndex == manualIndex)
                TrackCoupler(*discant, HighestHeldKey(), velocity);
        }
    }

    if (!changed)
        return;

    // The manual's own stops sound with the key as its start found unison:
    // its end stops what its start began, whatever unison, the stops or the
    // couplers became meanwhile, and a start that began none stops none.
    const bool playStops = word != 0 ? unison : keyPlaysStops[key] != 0;
    keyPlaysStops[key] = word != 0 && unison ? 1 : 0;
    if (playStops)
        for (const auto& stop : stops) {
            if (!stop || !(stop->state & OrgDrawstop::StateSounding))
                continue;
            const int rel = key - (stop->FirstAccessiblePipeLogicalKeyNumber - 1);
            if (rel >= 0 && rel < stop->NumberOfAccessiblePipes)
                stop->PlayKeyPipe(rel + stop->FirstAccessiblePipeLogicalPipeNumber - 1, velocity);
        }

    uint16_t& echo = keyEchoes[key];
    if (word == 0) {
        // The gear that heard the press holds its note until this note-off,
        // whatever the range, the output word or the unison became since.
        if (echo != 0)
            SendShortFirst(static_cast<uint8_t>(echo >> 8), static_cast<uint8_t>(echo & 0xFF), 0);
        echo = 0;
        return;
    }
    echo = 0;
    if (!unison)
        return;
    const int32_t word32 = ManualMidiOutWord(midiInput);
    if (word32 != 0 && note >= midiLowNote && note <= midiHighNote) {
        // Only a well-formed Note On goes out: channels 0..15, notes 0..127.
        const int channel = word32 >> 8;
        const int outNote = (word32 & 0xFF) + key;
        if (channel >= 0 && channel <= 15 && outNote >= 0 && outNote <= 127) {
            const auto status = static_cast<uint8_t>(0x90 + channel);
            SendShortFirst(status, static_cast<uint8_t>(outNote),
                           static_cast<uint8_t>(std::clamp(velocity, 1, 127)));
            echo = static_cast<uint16_t>(status << 8 | outNote);
        }
    }
}

int OrgManual::LowestHeldKey() const
{
    const int keys = std::min<int>(accessibleKeyCount, KeyCount);
    for (int i = 0; i < keys; ++i)
        if (keyStates[i] & 1)
            return i;
    return -1;
}

int OrgManual::HighestHeldKey() const
{
    for (int i = std::min<int>(accessibleKeyCount, KeyCount) - 1; i >= 0; --i)
        if (keyStates[i] & 1)
            return i;
    return -1;
}

void OrgManual::TrackCoupler(OrgCoupler& coupler, int key, int velocity)
{
    if (key == coupler.currentKey)
        return;
    const int old = coupler.currentKey;
    coupler.currentKey = static_cast<int16_t>(key);
    if (!coupler.IsSounding())
        return;
    if (old != -1)
        coupler.CoupleKey(old + firstMidiNote, 0);
    if (key != -1)
        coupler.CoupleKey(key + firstMidiNote, velocity != 0 ? velocity : 64);
}

void OrgManual::ResetKeyStates()
{
    MidiLock lock;
    const int keys = std::min<int>(accessibleKeyCount, KeyCount);
    for (int i = 0; i < keys; ++i) {
        if (keyStates[i] == 0)
            continue;
        // Held directly and by no coupler: one release undoes it all.
        keyStates[i] = 1;
        ApplyKey(firstMidiNote + i, 0, false, nullptr);
    }
    for (const auto& stop : stops)
        if (stop)
            for (int16_t& mark : stop->soundingMark)
                if (mark > 0)
                    mark = 0;
}
