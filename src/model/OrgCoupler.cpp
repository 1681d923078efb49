/*
 * Implements a coupler's switching and key propagation on top of the drawstop. SetState records
 * the request under the MIDI lock, re-derives the sounding bit from IsOn, which applies the
 * collective add and subtract masks through ApplyMasks, and lets SetSounding press or release the
 * keys held on the source manual. It then switches the linked couplers of the same manual, and
 * calls the couplers window hook outside the lock. While the sounding bit is set, CoupleKey
 * carries single key events across. OnStructureChange keeps manual numbers and link indices in
 * step when manuals or couplers move or are deleted.
 */
#include "model/OrgCoupler.h"

#include "foundation/DispKeyTable.h"
#include "model/OrgControlHooks.h"
#include "model/OrgModel.h"
#include "foundation/OrgIniValues.h"
#include "foundation/MidiCriticalSection.h"
#include "model/OrgManual.h"

#include <wx/intl.h>

#include <algorithm>

namespace {

// Answers null without a loaded organ or for an index outside 0..6, so callers may pass
// manualIndex -1 or an unchecked destinationManual and simply skip their work.
OrgManual* ManualAt(int index)
{
    if (!theOrganModel || index < 0 || index > 6)
        return nullptr;
    return &theOrganModel->Manuals[index];
}

// The range of the manual numbers of the loaded organ (0..6 without one).
void ManualRange(int& first, int& last)
{
    first = theOrganModel ? theOrganModel->FirstManual : 0;
    // LastManual is raised to FirstManual when lower, so First 1 and Last 0 gives the range 1..1
    // rather than an empty one.
    last = theOrganModel ? std::max<int>(theOrganModel->LastManual, first) : 6;
}

// Exchanges a and b in value and leaves any other value alone: value 2 with a 2 and b 4 becomes 4,
// value 3 stays 3.
void SwapIndex(int16_t& value, int a, int b)
{
    if (value == a)
        value = static_cast<int16_t>(b);
    else if (value == b)
        value = static_cast<int16_t>(a);
}

} // namespace

OrgCoupler::~OrgCoupler() = default;

bool OrgCoupler::IsVisible() const
{
    return displayed;
}

bool OrgCoupler::ApplyMasks(bool on) const
{
    if (couplerFlags & FlagBass)
        return (on || theOrganModel->CollBassAdd) && !theOrganModel->CollBassSub;
    if (couplerFlags & FlagDiscant)
        return (on || theOrganModel->CollDiscantAdd) && !theOrganModel->CollDiscantSub;
    const int index = theOrganModel->GetCouplerIndex(this);
    if (index < 0 || index >= 64 || manualIndex < 0 || manualIndex > 6)
        return on;
    const uint64_t bit = uint64_t(1) << index;
    const bool add = (theOrganModel->CollCouplerAdd[manualIndex] & bit) != 0;
    const bool sub = (theOrganModel->CollCouplerSub[manualIndex] & bit) != 0;
    return (on || add) && !sub;
}

bool OrgCoupler::IsOn() const
{
    const bool on = OrgDrawstop::IsOn();
    return theOrganModel ? ApplyMasks(on) : on;
}

bool OrgCoupler::ResolveSounding(bool requested) const
{
    return theOrganModel ? ApplyMasks(requested) : requested;
}

bool OrgCoupler::SetState(bool on)
{
    // Answering `on` here equals the previous state. This early return also ends link cycles: if A
    // links to B and B back to A, the nested call on A stops here.
    if (on == IsOnBit())
        return on;
    bool previous;
    {
        // The MIDI thread's key path reads the state and the key words that
        // the re-coupling changes: the whole switch is one step for it.
        MidiLock lock;
        previous = OrgDrawstop::SetState(on);
        // Re-couple by the effective state: a push that a collective or the
        // crescendo overrides moves no key, so a held key is never pressed twice.
        SetSounding(IsOn());
        if (OrgManual* manual = ManualAt(manualIndex)) {
            // Links are indices into the source manual's coupler list; out-of-range entries and
            // empty slots are skipped. Each linked coupler gets the requested state, not the
            // effective one.
            for (size_t k = 0; k < links.size(); ++k) {
                const int link = links[k];
                if (link < 0 || link >= static_cast<int>(manual->couplers.size()))
                    continue;
                if (OrgCoupler* other = manual->couplers[link].get())
                    other->SetState(on);
            }
        }
    }
    // A window: not under the MIDI lock.
    if (const auto& show = ControlHooks().showCouplers)
        show(manualIndex);
    return previous;
}

void OrgCoupler::SetSounding(bool on)
{
    // Taken here as well, so a direct call from outside SetState is also one step for the MIDI
    // thread.
    MidiLock lock;
    if (((state & StateSounding) != 0) == on)
        return;
    OrgDrawstop::SetSounding(on);
    // A unison-off coupler still records its sounding bit but moves no keys.
    if (IsUnisonOff())
        return;
    OrgManual* source = ManualAt(manualIndex);
    OrgManual* destination = ManualAt(destinationManual);
    if (!source || !destination)
        return;
    // Each change of the sounding bit moves each coupled key by exactly one
    // press or release, so on and off stay symmetric on the destination.
    const int velocity = on ? 64 : 0;
    const int base = source->firstMidiNote;
    auto inRange = [this](int note) { return note >= firstKey && note <= lastKey; };
    // Bass and discant couplers handle only currentKey. A release is always sent; a press only
    // while that key is held, bit 0 of keyStates. Example: firstMidiNote 36, currentKey 0 and
    // keyShift -12 press note 24 on the destination.
    if (couplerFlags & (FlagBass | FlagDiscant)) {
        if (currentKey < 0 || currentKey >= OrgManual::KeyCount || !inRange(base + currentKey))
            return;
        if (!on || (source->keyStates[currentKey] & 1))
            destination->SetKeyState(base + currentKey + keyShift, velocity, true, this);
        return;
    }
    // Only the accessible keys, capped at KeyCount. inRange tests the source note base + i: with
    // base 36 and firstKey 48, keys 0..11 are skipped.
    const int keys = std::min<int>(source->accessibleKeyCount, OrgManual::KeyCount);
    for (int i = 0; i < keys; ++i) {
        // Keys held only through other couplers stay: coupling is one level deep.
        if ((source->keyStates[i] & 1) && inRange(base + i))
            destination->SetKeyState(base + i + keyShift, velocity, true, this);
    }
}

// `note` is a source MIDI note, shifted by keyShift on the destination; nothing happens without a
// destination manual.
void OrgCoupler::CoupleKey(int note, int velocity)
{
    if (!IsSounding())
        return;
    if (note < firstKey || note > lastKey)
        return;
    if (OrgManual* destination = ManualAt(destinationManual))
        destination->SetKeyState(note + keyShift, velocity, true, this);
}

int32_t OrgCoupler::OnStructureChange(uint32_t code, const StructureRef* first,
                                      const StructureRef* second, wxString* names)
{
    // The base class updates the displayed flags and positions first; the answer is 1 for every
    // code.
    OrgPosable::OnStructureChange(code, first, second, names);
    switch (code) {
    // Lists couplers from another manual that target the manual about to be deleted, each appended
    // as "; " plus its plain name.
    case SC_ManualDeleteQuery:
        // Automatic and organ-made couplers (numbers above 98) are never listed.
        if (first && names && manualIndex != first->index &&
            destinationManual == first->index && number <= 98)
            *names += "; " + GetPlainName();
        break;
    case SC_ManualMoved:
        // Both ends are swapped, so a coupler from 2 to 4 becomes one from 4 to 2 when manuals 2
        // and 4 trade places.
        if (first && second) {
            SwapIndex(manualIndex, first->index, second->index);
            SwapIndex(destinationManual, first->index, second->index);
        }
        break;
    case SC_CouplerDeleted:
        // The deleted index is dropped and higher ones move down by one: links {1, 3, 5} with 3
        // deleted become {1, 4}. Walking backwards lets erase skip no entry.
        if (first && manualIndex == first->division) {
            for (size_t k = links.size(); k-- > 0;) {
                if (links[k] == first->index)
                    links.erase(links.begin() + static_cast<std::ptrdiff_t>(k));
                else if (links[k] > first->index)
                    --links[k];
            }
        }
        break;
    case SC_CouplerMoved:
        // A move within this manual swaps the two indices in the links.
        if (first && second && manualIndex == first->division)
            for (int16_t& link : links)
                SwapIndex(link, first->index, second->index);
        break;
    default:
        break;
    }
    return 1;
}

void OrgCoupler::ReadDefinition(OrgIniValues& values, const wxString& section)
{
    int first = 0;
    int last = 6;
    ManualRange(first, last);
    // The organ's own bits stay; the others come from the section.
    couplerFlags &= FlagBass | FlagDiscant;
    if (values.ReadBoolean(section, DispKey(DK_UnisonOff), false))
        couplerFlags |= FlagUnisonOff;
    // The unison-off flag is read first because it decides whether the destination and shift keys
    // are required.
    const bool required = !IsUnisonOff();
    destinationManual =
        static_cast<int16_t>(values.ReadInteger(section, DispKey(DK_DestinationManual), first,
                                                last, required));
    keyShift = static_cast<int16_t>(
        values.ReadInteger(section, DispKey(DK_DestinationKeyshift), -24, 24, required));
    const struct {
        int row;
        uint8_t bit;
    } nextFlags[] = {
        {DK_CoupleToSubsequentUnisonIntermanualCouplers, FlagNextUnisonInter},
        {DK_CoupleToSubsequentUpwardIntermanualCouplers, FlagNextUpwardInter},
        {DK_CoupleToSubsequentDownwardIntermanualCouplers, FlagNextDownwardInter},
        {DK_CoupleToSubsequentUpwardIntramanualCouplers, FlagNextUpwardIntra},
        {DK_CoupleToSubsequentDownwardIntramanualCouplers, FlagNextDownwardIntra},
    };
    for (const auto& flag : nextFlags)
        if (values.ReadBoolean(section, DispKey(flag.row), false))
            couplerFlags |= flag.bit;
    firstKey = static_cast<int16_t>(values.ReadInteger(section, DispKey(DK_FirstKey), 0, 127, false));
    lastKey = static_cast<int16_t>(values.ReadInteger(section, DispKey(DK_LastKey), -1, 127, false));
    // A LastKey below 0 means the whole upper range, 127.
    if (lastKey < 0)
        lastKey = 127;
    OrgDrawstop::ReadDefinition(values, section);
}

void OrgCoupler::WriteDefinition(OrgIniValues& writer, const wxString& section)
{
    writer.WriteBoolean(section, DispKey(DK_UnisonOff), IsUnisonOff(), false);
    writer.WriteInteger(section, DispKey(DK_DestinationManual), destinationManual, NoIntegerDefault);
    writer.WriteInteger(section, DispKey(DK_DestinationKeyshift), keyShift, NoIntegerDefault);
    writer.WriteInteger(section, DispKey(DK_FirstKey), firstKey, 0);
    writer.WriteInteger(section, DispKey(DK_LastKey), lastKey, 127);
    // Only bass and discant couplers write SourceManual.
    if (couplerFlags & (FlagBass | FlagDiscant))
        writer.WriteInteger(section, DispKey(DK_SourceManual), manualIndex, NoIntegerDefault);
    OrgDrawstop::WriteDefinition(writer, section);
}

void OrgCoupler::WriteSettings(OrgIniValues& writer, bool overBase) const
{
    wxString prefix = DispKey(DK_Coupler);
    // The user settings are written by the drawstop under the coupler prefix.
    OrgDrawstop::WriteSettings(writer, overBase, prefix);
}

void OrgCoupler::GetDefaultName()
{
    if (couplerFlags & FlagBass) {
        name = wxGetTranslation("Bass coupler");
        return;
    }
    if (couplerFlags & FlagDiscant) {
        name = wxGetTranslation("Discant coupler");
        return;
    }
    // A manual number outside 0..6 is labelled "?".
    auto label = [](int manual) {
        return manual >= 0 && manual <= 6 ? ManualLabels[manual] : wxString("?");
    };
    name = label(manualIndex) + "+" + label(destinationManual);
    // Example: manual 2 to manual 1 with keyShift -12 gives ManualLabels[2] + "+" +
    // ManualLabels[1] + " sub"; a shift of 7 appends " +7".
    if (keyShift == 12)
        name += " sup";
    else if (keyShift == -12)
        name += " sub";
    else if (keyShift != 0)
        name += wxString::Format(wxGetTranslation(" %+d"), static_cast<int>(keyShift));
}
