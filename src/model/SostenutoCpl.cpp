#include "model/SostenutoCpl.h"

#include "foundation/DispKeyTable.h"
#include "model/OrgModel.h"
#include "foundation/OrgIniValues.h"
#include "foundation/MidiCriticalSection.h"

#include <algorithm>

namespace {

// The sostenuto's manual, or null without an organ or with an index outside
// the seven manuals.
OrgManual* ManualOf(const SostenutoCpl& sostenuto)
{
    if (theOrganModel == nullptr || sostenuto.manualIndex < 0 || sostenuto.manualIndex > 6)
        return nullptr;
    return &theOrganModel->Manuals[sostenuto.manualIndex];
}

// A manual may have up to 192 logical keys, but only the first 85 can be held
// directly, and only those have a place in the key sets.
int KeysToWalk(const OrgManual& manual)
{
    return std::clamp<int>(manual.logicalKeyCount, 0, SostenutoCpl::KeyPositions);
}

} // namespace

SostenutoCpl::~SostenutoCpl() = default;

bool SostenutoCpl::IsVisible() const
{
    return displayed;
}

bool SostenutoCpl::IsOn() const
{
    return OrgDrawstop::IsOn();
}

bool SostenutoCpl::SetState(bool on)
{
    if (on == IsOnBit())
        return on;
    const bool previous = OrgDrawstop::SetState(on);
    SetSounding(on);
    return previous;
}

void SostenutoCpl::SetSounding(bool on)
{
    // The MIDI thread offers keys only while the sounding bit is set and then
    // reads the key sets: the bit and the sets change together under the lock.
    MidiLock lock;
    if (((state & StateSounding) != 0) == on)
        return;
    state = on ? (state | StateSounding) : (state & ~StateSounding);
    if (on)
        CaptureKeys();
    else
        ReleaseKeys();
}

void SostenutoCpl::CaptureKeys()
{
    // The MIDI thread may change the key words while they are read.
    MidiLock lock;
    sustainedKeys.reset();
    capturedKeys.reset();
    OrgManual* manual = ManualOf(*this);
    if (manual == nullptr)
        return;
    const int keys = KeysToWalk(*manual);
    for (int i = 0; i < keys; ++i)
        capturedKeys[i] = (manual->keyStates[i] & 1) != 0;
}

void SostenutoCpl::ReleaseKeys()
{
    MidiLock lock;
    OrgManual* manual = ManualOf(*this);
    if (manual == nullptr)
        return;
    releasing = true;
    const int keys = KeysToWalk(*manual);
    for (int i = 0; i < keys; ++i) {
        if (!sustainedKeys[i])
            continue;
        // By key index: the short-octave remapping would release another key.
        manual->ReleaseKeyAtIndex(i);
        capturedKeys[i] = false;
    }
    releasing = false;
}

bool SostenutoCpl::FilterKey(int32_t key, bool on)
{
    if (releasing || (state & StateSounding) == 0)
        return false;
    if (key < 0 || key >= KeyPositions || !capturedKeys[key])
        return false;
    if (on) {
        // Pressed again: the manual finds the key still held and changes nothing.
        sustainedKeys[key] = false;
        return false;
    }
    sustainedKeys[key] = true;
    return true;
}

int32_t SostenutoCpl::OnStructureChange(uint32_t code, const StructureRef* first,
                                        const StructureRef* second, wxString* names)
{
    OrgPosable::OnStructureChange(code, first, second, names);
    if (code == SC_ManualDeleteQuery && first != nullptr && names != nullptr &&
        manualIndex == first->index) {
        *names += "; " + GetPlainName();
    } else if (code == SC_ManualMoved && first != nullptr && second != nullptr) {
        if (manualIndex == first->index)
            manualIndex = static_cast<int16_t>(second->index);
        else if (manualIndex == second->index)
            manualIndex = static_cast<int16_t>(first->index);
    }
    return 1;
}

void SostenutoCpl::ReadDefinition(OrgIniValues& values, const wxString& section)
{
    const int firstManual = theOrganModel != nullptr ? theOrganModel->FirstManual : 0;
    const int lastManual = theOrganModel != nullptr ? theOrganModel->LastManual : 6;
    manualIndex = static_cast<int16_t>(
        values.ReadInteger(section, DispKey(DK_Man), firstManual, lastManual, true));
    OrgDrawstop::ReadDefinition(values, section);
}

void SostenutoCpl::WriteDefinition(OrgIniValues& writer, const wxString& section)
{
    writer.WriteInteger(section, DispKey(DK_Man), manualIndex, NoIntegerDefault);
    OrgDrawstop::WriteDefinition(writer, section);
}

void SostenutoCpl::WriteSettings(OrgIniValues& writer, bool overBase, wxString& prefix) const
{
    OrgDrawstop::WriteSettings(writer, overBase, prefix);
}
