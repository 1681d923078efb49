/*
 * Binds a push button to one drawstop of the loaded organ and pushes it when operated: a stop or
 * coupler of a manual, a tremulant, or an add or subtract collective. The target is named by
 * kindText, manualIndex and the zero-based objectNumber. ReadDefinition reads these from the
 * organ's definition, reporting an unknown kind, and WriteDefinition writes them back.
 * OnStructureChange keeps these numbers on the same object through notices that move or delete
 * objects, and on delete queries collects the names of pistons about to lose their target. Every
 * constructor installs ForEachPiston as the reversible-piston walker when none is set.
 */
#include "combination/OrgPiston.h"

#include "combination/OrgRegSet.h"
#include "foundation/DispKeyTable.h"
#include "combination/OrgCombinationModel.h"
#include "foundation/OrgIniFile.h"
#include "foundation/OrgIniValues.h"
#include "model/OrgControlHooks.h"
#include "model/OrgCoupler.h"
#include "model/OrgManual.h"
#include "model/OrgStop.h"
#include "model/OrgTremulant.h"

#include <wx/intl.h>

#include <utility>

namespace {

constexpr int MaxKindText = 4096;

// The organ's pistons in array order, for the drawstops' relighting.
void ForEachPiston(const std::function<void(OrgPistonLink&)>& visit)
{
    // With no organ loaded there is nothing to relight.
    if (theOrganCombination == nullptr)
        return;
    for (auto& piston : theOrganCombination->Pistons)
        if (piston)
            visit(*piston);
}

template <typename T, typename D>
OrgDrawstop* At(std::vector<std::unique_ptr<T, D>>& list, int index)
{
    if (index < 0 || index >= static_cast<int>(list.size()))
        return nullptr;
    return list[index].get();
}

bool ValidManual(int manual)
{
    // Manuals are indexed 0..6, seven in all.
    return manual >= 0 && manual < 7;
}

} // namespace

const wxString& OrgPiston::KindKeyword(int kind)
{
    // keywords[kind] is the keyword of kind, so this order must follow the kind numbers; any other
    // kind gets the empty text.
    static const wxString keywords[KindCount] = {"STOP", "COUPLER", "TREMULANT", "COLLADD", "COLLSUB"};
    static const wxString none;
    return kind >= 0 && kind < KindCount ? keywords[kind] : none;
}

void InstallPistonRelighting()
{
    // The walker is installed only while empty, so one set elsewhere or by a test stays; each
    // piston constructor runs this.
    auto& walk = ControlHooks().forEachReversiblePiston;
    if (!walk)
        walk = ForEachPiston;
}

OrgPiston::OrgPiston()
{
    InstallPistonRelighting();
}

OrgPiston::~OrgPiston() = default;

int OrgPiston::GetTargetKind() const
{
    // Tremulant is the fallback: text that matches none of the four, known or not, answers
    // KindTremulant, and GetTarget checks the text again.
    for (int kind : {KindStop, KindCoupler, KindCollAdd, KindCollSub})
        if (kindText == KindKeyword(kind))
            return kind;
    return KindTremulant;
}

OrgDrawstop* OrgPiston::GetTarget()
{
    // This is null when no organ is loaded or when theOrganModel now points elsewhere.
    OrgCombinationModel* organ = theOrganCombination;
    if (organ == nullptr)
        return nullptr;
    switch (GetTargetKind()) {
    case KindStop:
        return ValidManual(manualIndex) ? At(organ->Manuals[manualIndex].stops, objectNumber) : nullptr;
    case KindCoupler:
        return ValidManual(manualIndex) ? At(organ->Manuals[manualIndex].couplers, objectNumber) : nullptr;
    case KindCollAdd:
        return At(organ->CollAdd, objectNumber);
    case KindCollSub:
        return At(organ->CollSub, objectNumber);
    default:
        // Only the exact tremulant keyword looks up a tremulant; unknown kinds have no target.
        if (kindText != KindKeyword(KindTremulant))
            return nullptr;
        return At(organ->Tremulants, objectNumber);
    }
}

void OrgPiston::Operate(int)
{
    if (OrgDrawstop* target = GetTarget())
        target->Push();
}

void OrgPiston::SetLit(bool on)
{
    lit = on;
}

void OrgPiston::PostRedraw()
{
    OrgPushbutton::PostRedraw();
}

int32_t OrgPiston::OnStructureChange(uint32_t code, const StructureRef* a, const StructureRef* b,
                                     wxString* names)
{
    OrgPosable::OnStructureChange(code, a, b, names);
    // Without a first reference there is nothing to update; the method still answers 1, as it does
    // for every notice.
    if (a == nullptr)
        return 1;
    const int kind = GetTargetKind();
    const auto collect = [this, names] {
        if (names != nullptr)
            *names += "\n" + GetPlainName();
    };
    const auto swap = [this](int x, int y) {
        if (objectNumber == x)
            objectNumber = y;
        else if (objectNumber == y)
            objectNumber = x;
    };
    // The collective list of a notice: 1 (any non-zero) add, 0 subtract.
    const int collectiveKind = a->division != 0 ? KindCollAdd : KindCollSub;

    switch (code) {
    case SC_TremulantDeleteCheck:
        // Delete queries change nothing; they only add this piston's name when its target is the
        // one about to go.
        if (kind == KindTremulant && objectNumber == a->index)
            collect();
        break;
    case SC_TremulantDeleted:
        // Every tremulant piston at or above the deleted index moves down one: deleting 2 turns 2
        // into 1 and 5 into 4.
        if (kind == KindTremulant && objectNumber >= a->index)
            --objectNumber;
        break;
    case SC_TremulantMoved:
        // A move exchanges two positions, so pistons on either one trade numbers and all others
        // stay.
        if (kind == KindTremulant && b != nullptr)
            swap(a->index, b->index);
        break;
    case SC_ManualMoved:
        if (b == nullptr)
            break;
        // Manual moves swap the manual index of pistons of any kind.
        if (manualIndex == a->index)
            manualIndex = static_cast<int16_t>(b->index);
        else if (manualIndex == b->index)
            manualIndex = static_cast<int16_t>(a->index);
        break;
    case SC_CouplerDeleteQuery:
        if (kind == KindCoupler && manualIndex == a->division && objectNumber == a->index)
            collect();
        break;
    case SC_CouplerMoved:
        if (kind == KindCoupler && manualIndex == a->division && b != nullptr)
            swap(a->index, b->index);
        break;
    case SC_StopDeleteQuery:
        if (kind == KindStop && manualIndex == a->division && objectNumber == a->index)
            collect();
        break;
    case SC_StopDeleted:
        if (kind == KindStop && manualIndex == a->division && objectNumber >= a->index)
            --objectNumber;
        break;
    case SC_StopMoved: {
        if (kind != KindStop || b == nullptr)
            break;
        // Both steps look at the piston as it was before the notice, so the
        // piston that followed the stop into its new division is not shifted
        // with that division's other pistons.
        const int manual = manualIndex;
        const int object = objectNumber;
        // Example: stop 3 of manual 1 moves to index 0 of manual 2. The piston on (1, 3) becomes
        // (2, 0), one on (1, 5) becomes (1, 4), and one already on (2, 0) becomes (2, 1) below.
        // Within one division the move is a swap of the two indices.
        if (manual == a->division) {
            if (object == a->index) {
                manualIndex = static_cast<int16_t>(b->division);
                objectNumber = b->index;
            } else if (b->division == a->division) {
                if (object == b->index)
                    objectNumber = a->index;
            } else if (object > a->index) {
                --objectNumber;
            }
        }
        if (manual != a->division && a->division != b->division && manual == b->division &&
            object >= b->index)
            ++objectNumber;
        break;
    }
    case SC_CollectiveDeleteQuery:
        // Both collective lists share these notices, and collectiveKind picks the list the notice
        // is about.
        if (kind == collectiveKind && objectNumber == a->index)
            collect();
        break;
    case SC_CollectiveDeleted:
        if (kind == collectiveKind && objectNumber >= a->index)
            --objectNumber;
        break;
    default:
        break;
    }
    return 1;
}

void OrgPiston::ReadDefinition(OrgIniValues& reader, const wxString& section)
{
    const wxString typeKey = DispKey(DK_ObjectType);
    // The text is upper-cased, so the keyword matches in any case.
    kindText = reader.ReadString(section, typeKey, MaxKindText, true).Upper();
    OrgCombinationModel* organ = theOrganCombination;
    const int first = organ != nullptr ? organ->FirstManual : 0;
    // Without an organ the manual range is 0..-1, which leaves no manual number in range.
    const int last = organ != nullptr ? organ->LastManual : -1;
    const wxString objectKey = DispKey(DK_ObjectNumber);

    int count = -1; // the target list's length; -1: no ObjectNumber is read
    if (kindText == KindKeyword(KindStop) || kindText == KindKeyword(KindCoupler)) {
        const int manual = reader.ReadInteger(section, DispKey(DK_ManualNumber), first, last, true);
        manualIndex = static_cast<int16_t>(manual);
        // The manual is checked against 0..6 before Manuals is indexed.
        if (organ != nullptr && ValidManual(manual)) {
            const OrgManual& m = organ->Manuals[manual];
            count = static_cast<int>(kindText == KindKeyword(KindStop) ? m.stops.size() : m.couplers.size());
        } else {
            count = 0;
        }
    } else {
        manualIndex = -1;
        if (kindText == KindKeyword(KindTremulant))
            count = organ != nullptr ? organ->NumberOfTremulants : 0;
        else if (kindText == KindKeyword(KindCollAdd))
            count = organ != nullptr ? organ->NCollAdd : 0;
        else if (kindText == KindKeyword(KindCollSub))
            count = organ != nullptr ? organ->NCollSub : 0;
    }
    // The number is read one-based and stored zero-based, so ObjectNumber=1 becomes index 0.
    if (count >= 0) {
        // An empty list reports the value out of range; the object number
        // then names nothing and GetTarget answers null.
        objectNumber = reader.ReadInteger(section, objectKey, 1, count, true) - 1;
    } else {
        // For an unknown kind, the error is reported when the text is non-empty or the key exists;
        // a section with neither passes silently, and objectNumber 0 then has no target.
        objectNumber = 0;
        const bool present = reader.file != nullptr && reader.file->HasKey(section, typeKey);
        if (!kindText.empty() || present)
            reader.ReportError(_("Invalid value: ") + section + "/" + typeKey + "='" + kindText + "'");
    }

    // The base reads its own keys after the target fields are set.
    OrgPushbutton::ReadDefinition(reader, section);
    // The target starts off, so the lamp starts as its inverted display.
    const OrgDrawstop* target = GetTarget();
    lit = target != nullptr && target->invertedDisplay;
}

void OrgPiston::WriteDefinition(OrgIniValues& writer, const wxString& section)
{
    writer.WriteString(section, DispKey(DK_ObjectType), kindText, wxString());
    writer.WriteInteger(section, DispKey(DK_ManualNumber), manualIndex, -1);
    // Written one-based, mirroring ReadDefinition.
    writer.WriteInteger(section, DispKey(DK_ObjectNumber), objectNumber + 1, NoIntegerDefault);
    OrgPushbutton::WriteDefinition(writer, section);
}

void OrgPiston::WriteSettings(OrgIniValues& writer, bool overBase) const
{
    // A piston's settings are only its MIDI settings, stored under the reversible-piston key.
    WriteMidiSettings(writer, overBase, DispKey(DK_ReversiblePiston));
}
