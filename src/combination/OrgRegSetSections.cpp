// The sections of registration sets: definition sections, user settings and
// registration-set files. A section may hold a registration in three forms,
// read in this order: mask texts (what we write), numbered entries (a count
// and signed 1-based positions, positive on, negative off) and one yes/no key
// per item. Only mask texts are written.
#include "combination/OrgRegSet.h"

#include "combination/OrgMaskText.h"
#include "foundation/DispKeyTable.h"
#include "foundation/OrgUtil.h"
#include "combination/OrgCombinationModel.h"
#include "foundation/OrgIniFile.h"
#include "foundation/OrgIniValues.h"
#include "model/OrgCoupler.h"
#include "model/OrgManual.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Mask texts are read up to this length; the last digits count.
constexpr int MaxMaskText = 9999;
constexpr int MaxOrganStops = 448;
constexpr int MaxOrganCouplers = 90;
constexpr int MaxOrganTremulants = 10;
constexpr int MaxOrganDivCouplers = 8;

bool ValidManual(int manual)
{
    return manual >= 0 && manual < 7;
}

bool IsOrdinaryCoupler(const OrgCoupler* coupler)
{
    return coupler != nullptr && coupler->number >= 1 && coupler->number <= 90;
}

// The mask position of coupler-list place `place`: its rank among the
// ordinary couplers. -1 for a place outside the list or holding a coupler
// that no registration holds (software-frame couplers).
int OrdinaryPosition(const OrgManual& manual, int place)
{
    const auto& couplers = manual.couplers;
    if (place < 0 || place >= static_cast<int>(couplers.size()) ||
        !IsOrdinaryCoupler(couplers[place].get()))
        return -1;
    int position = 0;
    for (int i = 0; i < place; ++i)
        if (IsOrdinaryCoupler(couplers[i].get()))
            ++position;
    return position;
}

// Sets or clears one bit; positions past the mask's width are ignored.
template <typename Mask>
void PutBit(Mask& mask, int position, int width, bool on)
{
    if (position < 0 || position >= width)
        return;
    const Mask bit = Mask(1) << position;
    mask = on ? Mask(mask | bit) : Mask(mask & ~bit);
}

// A numbered entry: abs(v) - 1 is the position, the sign says on or off, 0
// is no entry.
template <typename Mask>
void ApplyNumbered(Mask& mask, int v, int width)
{
    if (v != 0)
        PutBit(mask, std::abs(v) - 1, width, v > 0);
}

// The same for a coupler entry, whose number counts coupler-list places.
void ApplyNumberedCoupler(uint64_t& mask, const OrgManual& manual, int v)
{
    if (v != 0)
        PutBit(mask, OrdinaryPosition(manual, std::abs(v) - 1), OrgRegSet::CouplerBits, v > 0);
}

int StopCount(const OrgManual& manual)
{
    return static_cast<int>(manual.stops.size());
}

int CouplerCount(const OrgManual& manual)
{
    return static_cast<int>(manual.couplers.size());
}

wxString Key(int row, int a, int b)
{
    return DispKey(row, a, b);
}

} // namespace

// ---------------------------------------------------------------------------
// Reading

void OrgRegSet::ReadDivisional(OrgIniValues& reader, const wxString& section)
{
    OrgCombinationModel* organ = theOrganCombination;
    if (organ == nullptr || stopMasks.empty() || couplerMasks.empty())
        return;
    const int m = GetManualIndex();
    // A divisional without a manual of the organ still takes its mask texts.
    const OrgManual* manual = ValidManual(m) ? &organ->Manuals[m] : nullptr;
    const int stops = manual != nullptr ? StopCount(*manual) : 0;
    const int couplers = manual != nullptr ? CouplerCount(*manual) : 0;
    const int tremulants =
        manual != nullptr ? std::clamp<int>(manual->tremulantCount, 0, OrgManual::MaxTremulants) : 0;
    const int organTremulants = static_cast<int>(organ->Tremulants.size());

    const int numberedStops = reader.ReadInteger(section, DispKey(DK_NumberOfStops), 0, stops, false);
    const int numberedCouplers = reader.ReadInteger(section, DispKey(DK_NumberOfCouplers), 0, couplers, false);
    const int numberedTremulants =
        reader.ReadInteger(section, DispKey(DK_NumberOfTremulants), 0, organTremulants, false);

    // Nothing is cleared first: a divisional section without keys (as in a
    // registration-set file) keeps what the set holds.
    wxString text = reader.ReadString(section, DispKey(DK_RegStop), MaxMaskText, false);
    if (!text.empty())
        stopMasks[0] = TextToStopMask(text);
    for (int k = 1; k <= numberedStops; ++k)
        ApplyNumbered(stopMasks[0], reader.ReadInteger(section, DispKey(DK_StopN, k), -stops, stops, true),
                      StopBits);
    // The yes/no keys share their names with the numbered ones; those the
    // numbered entries used are not yes/no words.
    for (int k = numberedStops + 1; k <= stops; ++k)
        if (reader.ReadBoolean(section, DispKey(DK_StopN, k), false))
            PutBit(stopMasks[0], k - 1, StopBits, true);

    if (organ->DivisionalsStoreIntermanualCouplers || organ->DivisionalsStoreIntramanualCouplers) {
        text = reader.ReadString(section, DispKey(DK_RegCoupler), MaxMaskText, false);
        if (!text.empty())
            couplerMasks[0] = TextToCouplerMask(text);
        // `couplers` is 0 without a manual, so these loops need none then.
        for (int k = 1; k <= numberedCouplers; ++k)
            ApplyNumberedCoupler(couplerMasks[0], *manual,
                                 reader.ReadInteger(section, DispKey(DK_CouplerN, k), -couplers, couplers, true));
        for (int place = 0; place < couplers; ++place) {
            const int p = OrdinaryPosition(*manual, place);
            if (p < 0 || p + 1 <= numberedCouplers)
                continue;
            if (reader.ReadBoolean(section, DispKey(DK_CouplerN, p + 1), false))
                PutBit(couplerMasks[0], p, CouplerBits, true);
        }
    }

    if (organ->DivisionalsStoreTremulants) {
        text = reader.ReadString(section, DispKey(DK_RegTremulant), MaxMaskText, false);
        if (!text.empty())
            tremulantMask = TextToTremulantMask(text);
        for (int k = 1; k <= numberedTremulants; ++k)
            ApplyNumbered(tremulantMask,
                          reader.ReadInteger(section, DispKey(DK_RegTremulantN, k), -tremulants, tremulants, true),
                          TremulantBits);
        for (int k = 1; k <= tremulants; ++k)
            if (reader.ReadBoolean(section, DispKey(DK_TremNumN, k), false))
                PutBit(tremulantMask, k - 1, TremulantBits, true);
    }
}

void OrgRegSet::ReadGeneral(OrgIniValues& reader, const wxString& section)
{
    OrgCombinationModel* organ = theOrganCombination;
    if (organ == nullptr || stopMasks.size() < 7 || couplerMasks.size() < 7)
        return;
    const int first = std::max<int>(organ->FirstManual, 0);
    const int last = std::min<int>(organ->LastManual, 6);
    const int tremulants = static_cast<int>(organ->Tremulants.size());
    const int divCouplers = static_cast<int>(organ->DivisionalCouplers.size());
    for (int d = first; d <= last; ++d) {
        stopMasks[d] = 0;
        couplerMasks[d] = 0;
    }
    tremulantMask = 0;
    divCouplerMask = 0;
    // Without its section a general reads as empty, every key at its default;
    // most of the generals of a disposition have none.
    if (!reader.HasGroup(section)) {
        bassCoupler = discantCoupler = false;
        return;
    }

    const int numberedStops = reader.ReadInteger(section, DispKey(DK_NumberOfStops), 0, MaxOrganStops, false);
    const int numberedCouplers =
        reader.ReadInteger(section, DispKey(DK_NumberOfCouplers), 0, MaxOrganCouplers, false);
    const int numberedTremulants =
        reader.ReadInteger(section, DispKey(DK_NumberOfTremulants), 0, MaxOrganTremulants, false);
    const int numberedDivCouplers =
        reader.ReadInteger(section, DispKey(DK_NumberOfDivisionalCouplers), 0, MaxOrganDivCouplers, false);
    bassCoupler = reader.ReadBoolean(section, DispKey(DK_BassCoupler), false);
    discantCoupler = reader.ReadBoolean(section, DispKey(DK_DiscantCoupler), false);

    // Stops.
    for (int d = first; d <= last; ++d) {
        const wxString text = reader.ReadString(section, DispKey(DK_RegStopN, d), MaxMaskText, false);
        if (!text.empty())
            stopMasks[d] = TextToStopMask(text);
    }
    for (int k = 1; k <= numberedStops; ++k) {
        const int m = reader.ReadInteger(section, DispKey(DK_StopManualN, k), first, last, true);
        const int stops = ValidManual(m) ? StopCount(organ->Manuals[m]) : 0;
        const int v = reader.ReadInteger(section, DispKey(DK_StopNumberN, k), -stops, stops, true);
        if (ValidManual(m) && m >= first && m <= last)
            ApplyNumbered(stopMasks[m], v, StopBits);
    }
    for (int d = first; d <= last; ++d)
        for (int k = 1; k <= StopCount(organ->Manuals[d]); ++k)
            if (reader.ReadBoolean(section, Key(DK_StopNN, d + 1, k), false))
                PutBit(stopMasks[d], k - 1, StopBits, true);

    // Couplers.
    for (int d = first; d <= last; ++d) {
        const wxString text = reader.ReadString(section, DispKey(DK_RegCouplerN, d), MaxMaskText, false);
        if (!text.empty())
            couplerMasks[d] = TextToCouplerMask(text);
    }
    for (int k = 1; k <= numberedCouplers; ++k) {
        const int m = reader.ReadInteger(section, DispKey(DK_CouplerManualN, k), first, last, true);
        const int couplers = ValidManual(m) ? CouplerCount(organ->Manuals[m]) : 0;
        const int v = reader.ReadInteger(section, DispKey(DK_CouplerNumberN, k), -couplers, couplers, true);
        if (ValidManual(m) && m >= first && m <= last)
            ApplyNumberedCoupler(couplerMasks[m], organ->Manuals[m], v);
    }
    for (int d = first; d <= last; ++d) {
        const OrgManual& manual = organ->Manuals[d];
        const int couplers = CouplerCount(manual);
        for (int place = 0; place < couplers; ++place) {
            const int p = OrdinaryPosition(manual, place);
            if (p < 0)
                continue;
            const int number = 100 * (d + 1) + place + 1;
            if (reader.ReadInteger(section, DispKey(DK_CouplerNumberN, number), -couplers, couplers, false) > 0)
                PutBit(couplerMasks[d], p, CouplerBits, true);
            if (reader.ReadBoolean(section, Key(DK_CouplerNN, d + 1, place + 1), false))
                PutBit(couplerMasks[d], p, CouplerBits, true);
        }
    }

    // Tremulants.
    wxString text = reader.ReadString(section, DispKey(DK_RegTremulant), MaxMaskText, false);
    if (!text.empty())
        tremulantMask = TextToTremulantMask(text);
    for (int k = 1; k <= numberedTremulants; ++k)
        ApplyNumbered(tremulantMask,
                      reader.ReadInteger(section, DispKey(DK_TremulantNumberN, k), -tremulants, tremulants, true),
                      TremulantBits);
    for (int k = 1; k <= tremulants; ++k)
        if (reader.ReadBoolean(section, DispKey(DK_RegTremulantN, k), false))
            PutBit(tremulantMask, k - 1, TremulantBits, true);

    // Divisional couplers.
    text = reader.ReadString(section, DispKey(DK_DivCpl), MaxMaskText, false);
    if (!text.empty())
        divCouplerMask = TextToDivCouplerMask(text);
    for (int k = 1; k <= numberedDivCouplers; ++k)
        ApplyNumbered(divCouplerMask,
                      reader.ReadInteger(section, DispKey(DK_DivisionalCouplerNumberN, k), -divCouplers,
                                         divCouplers, true),
                      DivCouplerBits);
    for (int k = 1; k <= divCouplers; ++k)
        if (reader.ReadBoolean(section, DispKey(DK_RegDivisionalCouplerN, k), false))
            PutBit(divCouplerMask, k - 1, DivCouplerBits, true);
}

// ---------------------------------------------------------------------------
// Writing

namespace {

bool IsSet(OrgRegSet& set, const OrgControl* general)
{
    OrgControl* self = set.AsControl();
    return self != nullptr && self == general;
}

bool IsMainRegistration(OrgRegSet& set)
{
    return theOrganCombination != nullptr &&
           IsSet(set, theOrganCombination->GetGeneralMain());
}

bool IsClearGeneral(OrgRegSet& set)
{
    return theOrganCombination != nullptr &&
           IsSet(set, theOrganCombination->GeneralClear.get());
}

// The main-registration general and the general-clear general hold no
// registration of the organist's: the first holds the hand registration,
// the second clears.
bool HoldsNoRegistration(OrgRegSet& set)
{
    return IsMainRegistration(set) || IsClearGeneral(set);
}

// The divisions a general writes: the organ's first to last manual.
std::pair<int, int> GeneralDivisions(const OrgRegistration& registration)
{
    const int first = theOrganCombination != nullptr ? std::max<int>(theOrganCombination->FirstManual, 0) : 0;
    const int last = theOrganCombination != nullptr ? std::min<int>(theOrganCombination->LastManual, 6) : -1;
    const int masks =
        static_cast<int>(std::min(registration.stopMasks.size(), registration.couplerMasks.size()));
    return {first, std::min(last, masks - 1)};
}

// True when the general sets nothing: every mask it writes is empty and both
// pedal couplers are off.
bool HoldsEmptyRegistration(const OrgRegistration& registration)
{
    const auto [first, last] = GeneralDivisions(registration);
    bool empty = registration.tremulantMask == 0 && registration.divCouplerMask == 0 &&
                 !registration.bassCoupler && !registration.discantCoupler;
    for (int d = first; d <= last && empty; ++d)
        empty = registration.stopMasks[d] == 0 && registration.couplerMasks[d] == 0;
    return empty;
}

} // namespace

void OrgRegSet::WriteDefinition(OrgIniValues& writer, const wxString& section)
{
    if (kind == RegSetDivisional)
        WriteDivisionalDefinition(writer, section);
    else if (kind >= RegSetGeneral && kind <= RegSetCollective)
        WriteGeneralDefinition(writer, section);
}

void OrgRegSet::WriteDivisionalDefinition(OrgIniValues& writer, const wxString& section)
{
    if (stopMasks.empty() || couplerMasks.empty())
        return;
    writer.WriteString(section, DispKey(DK_RegStop), StopMaskToText(stopMasks[0]), wxString());
    writer.WriteString(section, DispKey(DK_RegCoupler), CouplerMaskToText(couplerMasks[0]), wxString());
    writer.WriteString(section, DispKey(DK_RegTremulant), TremulantMaskToText(tremulantMask), wxString());
}

void OrgRegSet::WriteGeneralDefinition(OrgIniValues& writer, const wxString& section)
{
    if (IsClearGeneral(*this))
        return;
    // The main-registration general holds the organist's hand registration;
    // the disposition keeps the registration it defines, which only it holds
    // (the user settings leave that general out). Every other general's masks
    // become what the disposition defines.
    if (!IsMainRegistration(*this))
        KeepAsDefined();
    const OrgRegistration& registration = defined;
    // An empty general writes only its defaults, which delete keys: without a
    // section there is nothing to delete. Most generals of a disposition are
    // empty.
    if (HoldsEmptyRegistration(registration) && !writer.HasGroup(section))
        return;
    writer.WriteBoolean(section, DispKey(DK_BassCoupler), registration.bassCoupler, false);
    writer.WriteBoolean(section, DispKey(DK_DiscantCoupler), registration.discantCoupler, false);
    const auto [first, last] = GeneralDivisions(registration);
    for (int d = first; d <= last; ++d) {
        writer.WriteString(section, DispKey(DK_RegStopN, d), StopMaskToText(registration.stopMasks[d]),
                           wxString());
        writer.WriteString(section, DispKey(DK_RegCouplerN, d),
                           CouplerMaskToText(registration.couplerMasks[d]), wxString());
    }
    writer.WriteString(section, DispKey(DK_RegTremulant),
                       TremulantMaskToText(registration.tremulantMask), wxString());
    writer.WriteString(section, DispKey(DK_DivCpl), DivCouplerMaskToText(registration.divCouplerMask),
                       wxString());
}

void OrgRegSet::WriteMasks(OrgIniValues& writer, bool overBase, const wxString& section)
{
    if (kind == RegSetDivisional)
        WriteDivisionalMasks(writer, overBase, section);
    else if (kind >= RegSetGeneral && kind <= RegSetCollective)
        WriteGeneralMasks(writer, overBase, section);
}

void OrgRegSet::WriteDivisionalMasks(OrgIniValues& writer, bool overBase, const wxString& section)
{
    if (stopMasks.empty() || couplerMasks.empty())
        return;
    // Always passed, so that an emptied divisional replaces the base's keys.
    writer.WriteStringOverBase(overBase, section, DispKey(DK_RegStop), StopMaskToText(stopMasks[0]),
                               wxString());
    writer.WriteStringOverBase(overBase, section, DispKey(DK_RegCoupler),
                               CouplerMaskToText(couplerMasks[0]), wxString());
    writer.WriteStringOverBase(overBase, section, DispKey(DK_RegTremulant),
                               TremulantMaskToText(tremulantMask), wxString());
}

void OrgRegSet::WriteGeneralMasks(OrgIniValues& writer, bool overBase, const wxString& section)
{
    if (HoldsNoRegistration(*this))
        return;
    const OrgRegistration held = Registration();
    if (HoldsEmptyRegistration(held)) {
        if (!overBase)
            return;
        // Against a base without the section, each key of an empty
        // registration equals its default and only deletes from a section
        // the file lacks: the hundreds of empty Setzer generals of a save
        // would otherwise each make a score of look-ups for nothing.
        static const bool emptyIsDefault =
            StopMaskToText(0).empty() && CouplerMaskToText(0).empty() &&
            TremulantMaskToText(0).empty() && DivCouplerMaskToText(0).empty();
        if (emptyIsDefault && writer.config == nullptr && writer.file != nullptr &&
            (writer.baseFile == nullptr || !writer.baseFile->HasSection(section)) &&
            !writer.file->HasSection(wxS("_") + section))
            return;
    }
    const auto [first, last] = GeneralDivisions(held);
    writer.WriteBooleanOverBase(overBase, section, DispKey(DK_BassCoupler), bassCoupler, false);
    writer.WriteBooleanOverBase(overBase, section, DispKey(DK_DiscantCoupler), discantCoupler, false);
    for (int d = first; d <= last; ++d) {
        writer.WriteStringOverBase(overBase, section, DispKey(DK_RegStopN, d), StopMaskToText(stopMasks[d]),
                                   wxString());
        writer.WriteStringOverBase(overBase, section, DispKey(DK_RegCouplerN, d),
                                   CouplerMaskToText(couplerMasks[d]), wxString());
    }
    writer.WriteStringOverBase(overBase, section, DispKey(DK_RegTremulant), TremulantMaskToText(tremulantMask),
                               wxString());
    writer.WriteStringOverBase(overBase, section, DispKey(DK_DivCpl), DivCouplerMaskToText(divCouplerMask),
                               wxString());
}

wxString OrgRegSet::SettingsSectionName(const wxString& prefix)
{
    OrgControl* control = AsControl();
    if (theOrganCombination != nullptr && control != nullptr) {
        if (theOrganCombination->GeneralClear != nullptr && control == static_cast<OrgControl*>(theOrganCombination->GeneralClear.get()))
            return DispKey(DK_General000);
        if (theOrganCombination->GeneralMain != nullptr && control == static_cast<OrgControl*>(theOrganCombination->GeneralMain.get()))
            return DispKey(DK_General999);
    }
    // These two prefixes are whole section names already.
    if (prefix == DispKey(DK_General000) || prefix == DispKey(DK_General999))
        return prefix;
    const int number = control != nullptr ? control->number : 0;
    if (kind == RegSetCollective) {
        wxString name = prefix;
        AppendDecimal(name, number);
        return name;
    }
    return DispKey(DK_PrefixN, prefix.empty() ? GetSectionName() : prefix, number);
}

// ---------------------------------------------------------------------------
// Carriers

void OrgRegSetPB::ReadDefinition(OrgIniValues& reader, const wxString& section)
{
    if (kind == RegSetDivisional)
        ReadDivisional(reader, section);
    else if (kind >= RegSetGeneral && kind <= RegSetCollective)
        ReadGeneral(reader, section);
    KeepAsDefined();
    if (reader.errorText.empty() && kind != RegSetSetzerGeneral)
        OrgPushbutton::ReadDefinition(reader, section);
}

void OrgRegSetPB::WriteDefinition(OrgIniValues& writer, const wxString& section)
{
    OrgRegSet::WriteDefinition(writer, section);
    if (kind != RegSetSetzerGeneral)
        OrgPushbutton::WriteDefinition(writer, section);
}

void OrgRegSetPB::WriteSettings(OrgIniValues& writer, bool overBase, const wxString& prefix)
{
    const wxString section = SettingsSectionName(prefix);
    WriteMasks(writer, overBase, section);
    if (kind != RegSetSetzerGeneral)
        WriteMidiSettingsIn(writer, overBase, section);
}

void OrgRegSetDS::ReadDefinition(OrgIniValues& reader, const wxString& section)
{
    if (kind == RegSetDivisional)
        ReadDivisional(reader, section);
    else if (kind >= RegSetGeneral && kind <= RegSetCollective)
        ReadGeneral(reader, section);
    KeepAsDefined();
    if (reader.errorText.empty() && kind != RegSetSetzerGeneral)
        OrgDrawstop::ReadDefinition(reader, section);
}

void OrgRegSetDS::WriteDefinition(OrgIniValues& writer, const wxString& section)
{
    OrgRegSet::WriteDefinition(writer, section);
    if (kind != RegSetSetzerGeneral)
        OrgDrawstop::WriteDefinition(writer, section);
}

void OrgRegSetDS::WriteSettings(OrgIniValues& writer, bool overBase, const wxString& prefix)
{
    const wxString section = SettingsSectionName(prefix);
    WriteMasks(writer, overBase, section);
    if (kind == RegSetSetzerGeneral)
        return;
    // The drawstop writer appends the control's number in the key form's
    // width ("CollAdd002" in the long form), while a collective's section is
    // "CollAdd2" in both forms. A copy of the drawstop part without a number
    // writes into the section name as it stands.
    OrgDrawstop keys(static_cast<const OrgDrawstop&>(*this));
    keys.number = 0;
    wxString name = section;
    keys.WriteSettings(writer, overBase, name);
}
