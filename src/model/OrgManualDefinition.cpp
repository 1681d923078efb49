// The manual's definition section, its MIDI settings dialog and its user
// settings. The key path of the manual is in OrgManual.cpp.
#include "model/OrgManual.h"

#include "model/OrgFrameLink.h"
#include "model/OrgDivisionalLink.h"
#include "foundation/DispKeyTable.h"
#include "model/OrgModel.h"
#include "foundation/OrgConfig.h"
#include "foundation/OrgIniValues.h"
#include "foundation/MidiCriticalSection.h"
#include "foundation/MidiFunctionName.h"
#include "model/OrgCoupler.h"
#include "model/OrgStop.h"
#include "model/MIDIListenRunner.h"
#include "model/OrgEngineLink.h"

#include <algorithm>

namespace {

// Upper bounds for the counts read from a manual's section; the last two bound the section numbers
// that a divisional or stop entry may name.
constexpr int MaxStops = 90;
constexpr int MaxCouplers = 16;
constexpr int MaxDivisionals = 32;
constexpr int MaxDivisionalSection = 224;
constexpr int MaxStopSection = 999;
// Definition couplers have the section numbers 1..90; automatic couplers are
// numbered from 700 (see AutomaticCouplerNumber).
constexpr int MaxDefinitionCoupler = 90;
// Example: MIDI input 1 is function 8 and input 6 is function 13, the number under which the store
// keeps the note range and group word.
constexpr int ManualInputFunctionOffset = 7; // manual input k is MIDI function k + 7

// The settings store's audio port of a manual (index manual number - 1,
// clamped by the store).
int32_t StorePort(int manual)
{
    // Without a settings store the port is 0.
    return g_orgConfig != nullptr ? g_orgConfig->GetMidiManualPort(manual - 1) : 0;
}

// Sub-octave 7xx, unison 8xx, super-octave 9xx; then the source and the
// destination manual.
int AutomaticCouplerNumber(int shift, int source, int destination)
{
    // Example: a sub-octave coupler from manual 2 to manual 3 is 700 + 20 + 3 = 723, a unison
    // coupler from 1 to 0 is 810, and a super-octave coupler from 0 to 1 is 901. All of them stay
    // above MaxDefinitionCoupler, which is how WriteDefinition tells them apart.
    const int kind = shift < 0 ? 700 : (shift == 0 ? 800 : 900);
    return kind + 10 * source + destination;
}

// An error text in the reader ends the load: each read loop below checks this after every child
// and returns at once.
bool Stopped(const OrgIniValues& values)
{
    return !values.errorText.empty();
}

// After the definition couplers: a sub-octave and a super-octave coupler
// towards every manual of the organ (this one included) and a unison coupler
// towards every other manual, each unless a definition coupler already has
// that destination and shift. False when the user stopped the load.
bool AddAutomaticCouplers(OrgManual& manual, OrgIniValues& values)
{
    if (theOrganModel == nullptr)
        return true;
    // Only the definition couplers suppress an automatic one.
    const size_t definitionCouplers = manual.couplers.size();
    // The count is taken before any push, so the automatic couplers added in this loop never
    // suppress each other.
    auto defined = [&](int destination, int shift) {
        for (size_t c = 0; c < definitionCouplers; ++c)
            if (manual.couplers[c]->destinationManual == destination &&
                manual.couplers[c]->keyShift == shift)
                return true;
        return false;
    };
    static const int shifts[3] = {-12, 0, 12};
    for (int d = theOrganModel->FirstManual; d <= theOrganModel->LastManual; ++d) {
        for (int shift : shifts) {
            // Example: with manuals 0..2 and no definition couplers, manual 1 gets three
            // destinations times three shifts minus its own unison, which is eight couplers.
            if ((shift == 0 && d == manual.manualIndex) || defined(d, shift))
                continue;
            manual.couplers.push_back(std::make_unique<OrgCoupler>());
            OrgCoupler& coupler = *manual.couplers.back();
            coupler.number = AutomaticCouplerNumber(shift, manual.manualIndex, d);
            // Hidden in the plain view and in every layout, covering the MIDI key range 0..127
            // with no flags.
            coupler.displayed = false;
            std::fill(coupler.displayedPerLayout.begin(), coupler.displayedPerLayout.end(), false);
            coupler.manualIndex = manual.manualIndex;
            coupler.destinationManual = static_cast<int16_t>(d);
            coupler.keyShift = static_cast<int16_t>(shift);
            coupler.firstKey = 0;
            coupler.lastKey = 127;
            coupler.couplerFlags = 0;
            coupler.GetDefaultName();
            // Read even without a section of its own: a missing section gives
            // the same MIDI values as the reader makes of a written one (channel
            // 0 becomes the command channel), so a saved organ reads back alike.
            coupler.ReadMidiSettings(values, DispKey(DK_CouplerN, coupler.number));
            // ReadDefinition returns on false, so the divisionals and tremulants are then left
            // unread.
            if (Stopped(values))
                return false;
        }
    }
    return true;
}

} // namespace

// Each key's bounds come from the keys read before it, so the order matters: firstAccessibleKey
// may not exceed logicalKeyCount. When the load stops, the lists not yet reached keep what they
// held.
void OrgManual::ReadDefinition(OrgIniValues& values, const wxString& section)
{
    logicalKeyCount = static_cast<int16_t>(
        values.ReadInteger(section, DispKey(DK_NumberOfLogicalKeys), 1, KeyCount, true));
    firstAccessibleKey = static_cast<int16_t>(values.ReadInteger(
        section, DispKey(DK_FirstAccessibleKeyLogicalKeyNumber), 1, logicalKeyCount, true));
    firstMidiNote = static_cast<int16_t>(
        values.ReadInteger(section, DispKey(DK_FirstAccessibleKeyMIDINoteNumber), 0, 127, true));
    // At most 85 accessible keys, the number the console draws of one keyboard (DrawnKeys).
    accessibleKeyCount = static_cast<int16_t>(
        values.ReadInteger(section, DispKey(DK_NumberOfAccessibleKeys), 0, 85, true));
    midiInput = static_cast<int16_t>(
        values.ReadInteger(section, DispKey(DK_MIDIInputNumber), 1, 6, true));
    keyColourInverted = values.ReadBoolean(section, DispKey(DK_DispKeyColourInverted), false);
    keyColourWooden = values.ReadBoolean(section, DispKey(DK_DispKeyColourWooden), false);
    const int stopTotal =
        values.ReadInteger(section, DispKey(DK_NumberOfStops), 0, MaxStops, false);
    const int couplerTotal =
        values.ReadInteger(section, DispKey(DK_NumberOfCouplers), 0, MaxCouplers, false);
    const int divisionalTotal =
        values.ReadInteger(section, DispKey(DK_NumberOfDivisionals), 0, MaxDivisionals, false);
    const int tremulantTotal =
        values.ReadInteger(section, DispKey(DK_NumberOfTremulants), 0, MaxTremulants, false);
    const int readVolume = values.ReadInteger(section, DispKey(DK_ManualVolume), 0, 200, false);
    // A volume under 20 reads as 100: 0 gives 100, while 150 stays 150.
    volume = static_cast<int16_t>(readVolume < 20 ? 100 : readVolume);
    const int readPort = values.ReadInteger(section, DispKey(DK_OutPort), -1, 3, false);
    // A port of -1 takes the store's port for this manual, looked up under manualIndex - 1; 0..3
    // is kept as read.
    outPort = readPort < 0 ? StorePort(manualIndex) : readPort;

    // The display keys come after the manual's own keys; a stop there skips the note range and
    // every child list.
    OrgDispControl::ReadDefinition(values, section);
    if (Stopped(values))
        return;

    // The echo range belongs to the input and is read from the store under this input's function;
    // without a store the current range stays.
    if (g_orgConfig != nullptr) {
        midiLowNote =
            static_cast<int16_t>(g_orgConfig->GetMidiMin(midiInput + ManualInputFunctionOffset));
        midiHighNote =
            static_cast<int16_t>(g_orgConfig->GetMidiMax(midiInput + ManualInputFunctionOffset));
    }

    // What a failed read leaves behind stays in the lists, so that the model
    // releases exactly what was created.
    stops.clear();
    // i is the entry's place and n the section number it names: StopN i holds n, and the stop
    // reads its keys from the section for n, so entries may name sections out of order.
    for (int i = 1; i <= stopTotal; ++i) {
        const int n = values.ReadInteger(section, DispKey(DK_StopN, i), 1, MaxStopSection, true);
        stops.push_back(std::make_unique<OrgStop>());
        OrgStop& stop = *stops.back();
        stop.number = n;
        stop.manualIndex = manualIndex;
        stop.ReadDefinition(values, DispKey(DK_StopN, n));
        if (Stopped(values))
            return;
    }

    couplers.clear();
    // Only 1..90 is accepted here; the numbers above that belong to the automatic couplers added
    // next.
    for (int i = 1; i <= couplerTotal; ++i) {
        const int n =
            values.ReadInteger(section, DispKey(DK_CouplerN, i), 1, MaxDefinitionCoupler, true);
        couplers.push_back(std::make_unique<OrgCoupler>());
        OrgCoupler& coupler = *couplers.back();
        coupler.manualIndex = manualIndex;
        coupler.ReadDefinition(values, DispKey(DK_CouplerN, n));
        if (Stopped(values))
            return;
    }
    if (!AddAutomaticCouplers(*this, values))
        return;

    divisionals.clear();
    for (int i = 1; i <= divisionalTotal; ++i) {
        const int n = values.ReadInteger(section, DispKey(DK_DivisionalN, i), 1,
                                         MaxDivisionalSection, true);
        // Without a divisional link no divisional is created, but the section numbers are still
        // read.
        if (OrgDivisionalLink* link = GetOrgDivisionalLink())
            divisionals.push_back(
                link->Read(values, DispKey(DK_DivisionalN, n), n, manualIndex, i - 1));
        if (Stopped(values))
            return;
    }

    // The list is rebuilt from empty, and tremulantCount counts only the kept entries, so it may
    // end below the total read.
    const int organTremulants = theOrganModel != nullptr ? theOrganModel->NumberOfTremulants : 0;
    tremulantCount = 0;
    std::fill(std::begin(tremulants), std::end(tremulants), int16_t{0});
    for (int i = 1; i <= tremulantTotal; ++i) {
        const int t =
            values.ReadInteger(section, DispKey(DK_TremulantN, i), 1, organTremulants, true);
        // An organ without that many tremulants has nothing for the entry to
        // name: it has been reported and is not kept.
        if (t >= 1 && t <= organTremulants)
            tremulants[tremulantCount++] = static_cast<int16_t>(t);
        if (Stopped(values))
            return;
    }
}

void OrgManual::WriteDefinition(OrgIniValues& writer, const wxString& section)
{
    // Only couplers numbered 1..90 are written as definition couplers; the automatic ones are
    // recreated by the reader and keep only their MIDI settings in their own sections.
    int32_t definitionCouplers = 0;
    for (const auto& coupler : couplers)
        if (coupler->number <= MaxDefinitionCoupler)
            ++definitionCouplers;

    writer.WriteInteger(section, DispKey(DK_NumberOfLogicalKeys), logicalKeyCount,
                        NoIntegerDefault);
    writer.WriteInteger(section, DispKey(DK_FirstAccessibleKeyLogicalKeyNumber),
                        firstAccessibleKey, NoIntegerDefault);
    writer.WriteInteger(section, DispKey(DK_FirstAccessibleKeyMIDINoteNumber), firstMidiNote,
                        NoIntegerDefault);
    writer.WriteInteger(section, DispKey(DK_NumberOfAccessibleKeys), accessibleKeyCount,
                        NoIntegerDefault);
    writer.WriteInteger(section, DispKey(DK_MIDIInputNumber), midiInput, NoIntegerDefault);
    writer.WriteBoolean(section, DispKey(DK_DispKeyColourInverted), keyColourInverted, false);
    writer.WriteBoolean(section, DispKey(DK_DispKeyColourWooden), keyColourWooden, false);
    writer.WriteInteger(section, DispKey(DK_NumberOfStops), static_cast<int32_t>(stops.size()), 0);
    writer.WriteInteger(section, DispKey(DK_NumberOfCouplers), definitionCouplers, 0);
    writer.WriteInteger(section, DispKey(DK_NumberOfDivisionals),
                        static_cast<int32_t>(divisionals.size()), 0);
    writer.WriteInteger(section, DispKey(DK_NumberOfTremulants), tremulantCount, 0);
    // These defaults are what ReadDefinition substitutes: 100 for a volume under 20 and the
    // store's port for -1.
    writer.WriteInteger(section, DispKey(DK_ManualVolume), volume, 100);
    writer.WriteInteger(section, DispKey(DK_OutPort), outPort, StorePort(manualIndex));
    OrgDispControl::WriteDefinition(writer, section);

    // Stop entries are renumbered 1..count by position, while each stop keeps its own section
    // number.
    for (size_t i = 0; i < stops.size(); ++i) {
        OrgStop& stop = *stops[i];
        writer.WriteInteger(section, DispKey(DK_StopN, static_cast<int>(i + 1)), stop.number,
                            NoIntegerDefault);
        stop.WriteDefinition(writer, DispKey(DK_StopN, stop.number));
    }
    int j = 0;
    for (const auto& coupler : couplers) {
        const wxString couplerSection = DispKey(DK_CouplerN, coupler->number);
        if (coupler->number <= MaxDefinitionCoupler) {
            // j numbers the definition couplers 1..definitionCouplers, skipping the automatic
            // ones, to match NumberOfCouplers.
            writer.WriteInteger(section, DispKey(DK_CouplerN, ++j), coupler->number,
                                NoIntegerDefault);
            coupler->WriteDefinition(writer, couplerSection);
        } else {
            // Example: automatic coupler 723 writes only its MIDI settings into the section for
            // 723, which AddAutomaticCouplers reads back.
            coupler->WriteMidiSettings(writer, couplerSection);
        }
    }
    OrgDivisionalLink* link = GetOrgDivisionalLink();
    // Without a divisional link no divisional entry is written, though NumberOfDivisionals still
    // gives the list size.
    for (size_t i = 0; i < divisionals.size() && link != nullptr; ++i) {
        OrgDivisional& divisional = *divisionals[i];
        const int number = link->Number(divisional);
        writer.WriteInteger(section, DispKey(DK_DivisionalN, static_cast<int>(i + 1)), number,
                            NoIntegerDefault);
        link->Write(divisional, writer, DispKey(DK_DivisionalN, number));
    }
    // Bounded by MaxTremulants as well as tremulantCount, so the loop never reads past the array.
    for (int i = 0; i < tremulantCount && i < MaxTremulants; ++i)
        writer.WriteInteger(section, DispKey(DK_TremulantN, i + 1), tremulants[i],
                            NoIntegerDefault);
}

void OrgManual::WriteSettings(OrgIniValues& writer, bool overBase, const wxString& section) const
{
    writer.WriteIntegerOverBase(overBase, section, DispKey(DK_ManualVolume), volume, 0, 100);
    writer.WriteIntegerOverBase(overBase, section, DispKey(DK_OutPort), outPort, 0,
                                StorePort(manualIndex));
}

// The dialog starts from the current group word, port, output word and range; cancelling returns
// false and changes nothing.
bool OrgManual::EditMidiSettings()
{
    const int function = midiInput + ManualInputFunctionOffset;
    MIDIListenValues dialog;
    dialog.event = MidiGroupWord(function);
    dialog.value = outPort;
    dialog.feedback = ManualMidiOutWord(midiInput);
    dialog.rangeMin = midiLowNote;
    dialog.rangeMax = midiHighNote;
    dialog.downOrder = false;
    if (!ShowMIDIListenDialog(nullptr, MidiFunctionName(function), ListenManual,
                              dialog))
        return false;

    // The group and output words are set even without a settings store, which only receives a copy
    // when present.
    if (g_orgConfig != nullptr)
        g_orgConfig->SetMidiGroup(function, dialog.event);
    SetMidiGroupWord(function, dialog.event);
    if (g_orgConfig != nullptr)
        g_orgConfig->SetMidiManualOut(midiInput - 1, dialog.feedback);
    SetManualMidiOutWord(midiInput, dialog.feedback);
    // Only a changed port marks the organ modified.
    if (dialog.value != outPort) {
        outPort = dialog.value;
        if (OrgFrameLink* frame = GetOrgFrameLink())
            frame->SetModified(true, false);
    }
    // The range is put in order: 80..40 from the dialog becomes 40..80.
    const int low = std::min(dialog.rangeMin, dialog.rangeMax);
    const int high = std::max(dialog.rangeMin, dialog.rangeMax);
    {
        // The range is the input's: every manual on it echoes within it. The
        // MIDI thread reads these while it plays.
        MidiLock lock;
        midiLowNote = static_cast<int16_t>(low);
        midiHighNote = static_cast<int16_t>(high);
        // Manual numbers are clamped to 0..6 before indexing Manuals.
        if (theOrganModel != nullptr)
            for (int m = std::max(0, int{theOrganModel->FirstManual});
                 m <= std::min(6, int{theOrganModel->LastManual}); ++m) {
                OrgManual& other = theOrganModel->Manuals[m];
                if (other.midiInput == midiInput) {
                    other.midiLowNote = midiLowNote;
                    other.midiHighNote = midiHighNote;
                }
            }
    }
    if (g_orgConfig != nullptr) {
        g_orgConfig->SetMidiMin(function, low);
        g_orgConfig->SetMidiMax(function, high);
    }
    // Called on every accepted dialog, whether or not anything changed.
    RestartSound();
    return true;
}

void OrgManual::ReleaseKeyAtIndex(int key)
{
    // ApplyKey takes no lock itself, so this takes it as SetKeyState does. The note is
    // firstMidiNote + key, so SetKeyState's short-octave step never applies.
    MidiLock lock;
    ApplyKey(firstMidiNote + key, 0, false, nullptr);
}
