#include "combination/OrgPiston.h"
#include "combination/OrgRegSet.h"
#include "editor/DispoEd.h"
#include "editor/DispoEdConsoleEdits.h"
#include "editor/DispoEdLists.h"
#include "editor/DispoEdRules.h"
#include "editor/DispoEdTables.h"
#include "files/OrgFile.h"
#include "model/OrgCoupler.h"
#include "model/OrgEnclosure.h"
#include "model/OrgFrameLink.h"
#include "model/OrgLabel.h"
#include "model/OrgStop.h"
#include "model/OrgTremulant.h"
#include "model/OrgWindchest.h"

#include <algorithm>
#include <utility>

using namespace dispo_lists;

namespace {

constexpr int MaxStopsPerManual = 64;
// Couplers numbered above this are made by the organ (the software-frame
// couplers and the helpers of the bass and discant couplers); the
// disposition's own couplers are numbered 1..90.
constexpr int LastOrdinaryCoupler = 90;

template <typename List> bool InList(const List& list, int index)
{
    return index >= 0 && static_cast<size_t>(index) < list.size();
}

// Exchanges two places of `list`; the id numbers (and with `setNumbers` the
// set numbers) stay with the places, everything else moves with the object.
template <typename List> bool ExchangeKeepingIds(List& list, int from, int to, bool setNumbers)
{
    if (!InList(list, from) || !InList(list, to) || from == to)
        return false;
    const auto a = static_cast<size_t>(from);
    const auto b = static_cast<size_t>(to);
    ExchangeKeepingPlaces(list, a, b);
    std::swap(list[a]->number, list[b]->number);
    if constexpr (std::is_base_of_v<OrgRegSet, typename List::value_type::element_type>)
        if (setNumbers)
            std::swap(list[a]->combinationNumber, list[b]->combinationNumber);
    return true;
}

void Notify(uint32_t code, StructureRef a, StructureRef b)
{
    wxString names;
    theOrgan->NotifyStructureChange(code, &a, &b, &names);
}

StructureRef Ref(int index, int division = 0, int spare = 0)
{
    StructureRef ref;
    ref.index = index;
    ref.division = division;
    ref.spare = spare;
    return ref;
}

bool ValidManual(const OrgFile& organ, int manual)
{
    return manual >= std::max<int>(organ.FirstManual, 0) &&
           manual <= std::min<int>(organ.LastManual, 6);
}

// The display part of a control as a value of its own (the class is
// abstract), for exchanging the display parts of two manuals.
class DisplayPart : public OrgDispControl {
public:
    explicit DisplayPart(const OrgDispControl& other) : OrgDispControl(other) {}
    bool Paint(int, int, OrgCanvas*) override { return false; }
};

// Exchanges everything of two manuals but what belongs to the division's
// place: its number, its division index, its MIDI input and its output port,
// and the keys held on that input, which its note-offs will release there.
void ExchangeManuals(OrgManual& a, OrgManual& b)
{
    const DisplayPart held(a);
    static_cast<OrgDispControl&>(a) = static_cast<const OrgDispControl&>(b);
    static_cast<OrgDispControl&>(b) = held;
    std::swap(a.number, b.number);
    std::swap(a.manualIndex, b.manualIndex);
    std::swap(a.keyColourInverted, b.keyColourInverted);
    std::swap(a.keyColourWooden, b.keyColourWooden);
    std::swap(a.keysTop, b.keysTop);
    std::swap(a.rectTop, b.rectTop);
    std::swap(a.pistonsTop, b.pistonsTop);
    std::swap(a.logicalKeyCount, b.logicalKeyCount);
    std::swap(a.firstAccessibleKey, b.firstAccessibleKey);
    std::swap(a.firstMidiNote, b.firstMidiNote);
    std::swap(a.accessibleKeyCount, b.accessibleKeyCount);
    std::swap(a.tremulantCount, b.tremulantCount);
    std::swap(a.tremulants, b.tremulants);
    std::swap(a.volume, b.volume);
    std::swap(a.midiLowNote, b.midiLowNote);
    std::swap(a.midiHighNote, b.midiHighNote);
    // The lists change owner; no object is copied or freed.
    std::swap(a.stops, b.stops);
    std::swap(a.couplers, b.couplers);
    std::swap(a.divisionals, b.divisionals);
}

// The list index of the ordinary coupler nearest to `index` in the
// direction of `step`, or -1.
int NearestOrdinaryCoupler(const OrgManual& manual, int index, int step)
{
    for (int k = index + step; InList(manual.couplers, k); k += step)
        if (manual.couplers[static_cast<size_t>(k)]->number <= LastOrdinaryCoupler)
            return k;
    return -1;
}

// The position of list entry `index` among the ordinary couplers.
int OrdinaryPosition(const OrgManual& manual, int index)
{
    int position = 0;
    for (int k = 0; k < index; ++k)
        if (manual.couplers[static_cast<size_t>(k)]->number <= LastOrdinaryCoupler)
            ++position;
    return position;
}

} // namespace

bool MoveGeneral(const DispoItemData&, int from, int to)
{
    return theOrgan != nullptr && ExchangeKeepingIds(theOrgan->Generals, from, to, true);
}

bool MoveFixGeneral(const DispoItemData&, int from, int to)
{
    return theOrgan != nullptr && ExchangeKeepingIds(theOrgan->FixGenerals, from, to, true);
}

bool MoveDivisional(const DispoItemData& item, int from, int to)
{
    OrgFile* organ = theOrgan;
    return organ != nullptr && ValidManual(*organ, item.parentIndex) &&
           ExchangeKeepingIds(organ->Manuals[item.parentIndex].divisionals, from, to, true);
}

bool MovePiston(const DispoItemData&, int from, int to)
{
    return theOrgan != nullptr && ExchangeKeepingIds(theOrgan->Pistons, from, to, false);
}

bool MoveLabel(const DispoItemData&, int from, int to)
{
    return theOrgan != nullptr && ExchangeKeepingIds(theOrgan->Labels, from, to, false);
}

bool MoveTremulant(const DispoItemData&, int from, int to)
{
    OrgFile* organ = theOrgan;
    if (organ == nullptr || !InList(organ->Tremulants, from) || !InList(organ->Tremulants, to) ||
        from == to)
        return false;
    WithSoundClosed([&] {
        ExchangeKeepingIds(organ->Tremulants, from, to, false);
        Notify(SC_TremulantMoved, Ref(from), Ref(to));
    });
    return true;
}

bool MoveEnclosure(const DispoItemData&, int from, int to)
{
    OrgFile* organ = theOrgan;
    if (organ == nullptr || !InList(organ->Enclosures, from) || !InList(organ->Enclosures, to) ||
        from == to)
        return false;
    // The audio thread reads the enclosures while it renders.
    WithSoundClosed([&] {
        ExchangeKeepingIds(organ->Enclosures, from, to, false);
        Notify(SC_EnclosureMoved, Ref(from), Ref(to));
    });
    if (OrgFrameLink* frame = GetOrgFrameLink())
        frame->CreateEnclosureMeters();
    return true;
}

bool MoveCoupler(DispoEd& editor, const DispoItemData& item, int from, int to)
{
    OrgFile* organ = theOrgan;
    const int m = item.parentIndex;
    if (organ == nullptr || item.index < 0 || !ValidManual(*organ, m) || from == to)
        return false;
    OrgManual& manual = organ->Manuals[m];
    // The tree names a coupler by its place in the manual's list; the move
    // passes over the couplers the organ made.
    if (!InList(manual.couplers, from) ||
        manual.couplers[static_cast<size_t>(from)]->number > LastOrdinaryCoupler)
        return false;
    const int target = NearestOrdinaryCoupler(manual, from, to < from ? -1 : 1);
    if (target < 0)
        return false;
    const int fromPosition = OrdinaryPosition(manual, from);
    const int toPosition = OrdinaryPosition(manual, target);
    WithSoundClosed([&] {
        ExchangeKeepingPlaces(manual.couplers, static_cast<size_t>(from),
                              static_cast<size_t>(target));
        Notify(SC_CouplerMoved, Ref(from, m, fromPosition), Ref(target, m, toPosition));
    });
    editor.restoreParentIndex = m;
    editor.restoreIndex = target;
    return true;
}

bool MoveWindchest(DispoEd& editor, const DispoItemData&, int from, int to)
{
    OrgFile* organ = theOrgan;
    // Record 0 is the organ's own; group k of the tree is record k + 1.
    if (organ == nullptr || organ->Windchests.size() < 2 || from < 0 || to < 0 ||
        static_cast<size_t>(from) + 1 >= organ->Windchests.size() ||
        static_cast<size_t>(to) + 1 >= organ->Windchests.size() || from == to)
        return false;
    if (!ConfirmPipesFileDeletion(&editor))
        return false;
    WithSoundClosed([&] {
        ExchangeKeepingPlaces(organ->Windchests, static_cast<size_t>(from) + 1,
                              static_cast<size_t>(to) + 1);
        Notify(SC_WindchestMoved, Ref(from), Ref(to));
    });
    return true;
}

bool MoveStop(DispoEd& editor, const DispoItemData& item, int from, int to)
{
    OrgFile* organ = theOrgan;
    const int m = item.parentIndex;
    if (organ == nullptr || !ValidManual(*organ, m))
        return false;
    auto& stops = organ->Manuals[m].stops;
    if (!InList(stops, from) || from == to)
        return false;
    const int first = std::max<int>(organ->FirstManual, 0);
    const int last = std::min<int>(organ->LastManual, 6);

    // A stop moved past either end of its list goes to the neighbouring
    // division (the next one with room) in that direction.
    int target = m;
    int targetIndex = to;
    if (to >= static_cast<int>(stops.size()) || to < 0) {
        const int step = to < 0 ? -1 : 1;
        target = -1;
        for (int d = m + step; d >= first && d <= last; d += step)
            if (organ->Manuals[d].stops.size() < MaxStopsPerManual) {
                target = d;
                break;
            }
        if (target < 0)
            return false;
        targetIndex = step > 0 ? 0 : static_cast<int>(organ->Manuals[target].stops.size());
    }
    if (!ConfirmPipesFileDeletion(&editor))
        return false;
    WithSoundClosed([&] {
        if (target == m) {
            ExchangeKeepingPlaces(stops, static_cast<size_t>(from), static_cast<size_t>(to));
        } else {
            // The stop keeps its panel links; links join the stops of one
            // division, so it leaves its own behind.
            std::unique_ptr<OrgStop> moving = std::move(stops[static_cast<size_t>(from)]);
            stops.erase(stops.begin() + from);
            moving->links.clear();
            moving->manualIndex = static_cast<int16_t>(target);
            auto& into = organ->Manuals[target].stops;
            into.insert(into.begin() + targetIndex, std::move(moving));
        }
        Notify(SC_StopMoved, Ref(from, m), Ref(targetIndex, target));
    });
    editor.restoreParentIndex = target;
    editor.restoreIndex = targetIndex;
    return true;
}

bool MoveManual(DispoEd& editor, const DispoItemData&, int from, int to)
{
    OrgFile* organ = theOrgan;
    if (organ == nullptr || !ValidManual(*organ, from) || !ValidManual(*organ, to) || from == to)
        return false;
    if (!ConfirmPipesFileDeletion(&editor))
        return false;
    WithSoundClosed([&] {
        ExchangeManuals(organ->Manuals[from], organ->Manuals[to]);
        Notify(SC_ManualMoved, Ref(from), Ref(to));
    });
    return true;
}

bool MoveLayout(const DispoItemData&, int from, int to)
{
    OrgFile* organ = theOrgan;
    if (organ == nullptr || from < 0 || to < 0 || from >= organ->NLay || to >= organ->NLay ||
        from == to || static_cast<size_t>(std::max(from, to)) >= organ->LayoutNames.size())
        return false;
    std::swap(organ->LayoutNames[static_cast<size_t>(from)],
              organ->LayoutNames[static_cast<size_t>(to)]);
    Notify(SC_LayoutMoved, Ref(from), Ref(to));
    if (organ->CurrLay == from)
        organ->CurrLay = static_cast<int16_t>(to);
    else if (organ->CurrLay == to)
        organ->CurrLay = static_cast<int16_t>(from);
    if (OrgFrameLink* frame = GetOrgFrameLink())
        frame->UpdateLayoutsMenu();
    return true;
}

void InstallMoveOperations(DispoEdTables& tables)
{
    using Move = bool (*)(const DispoItemData&, int, int);
    using EditorMove = bool (*)(DispoEd&, const DispoItemData&, int, int);
    const auto plain = [](Move move) {
        return [move](DispoEd&, const DispoItemData& item, int to) {
            return move(item, item.index, to);
        };
    };
    const auto withEditor = [](EditorMove move) {
        return [move](DispoEd& editor, const DispoItemData& item, int to) {
            return move(editor, item, item.index, to);
        };
    };
    tables.move[DispoItem::Manual] = withEditor(MoveManual);
    tables.move[DispoItem::Stop] = withEditor(MoveStop);
    tables.move[DispoItem::Coupler] = withEditor(MoveCoupler);
    tables.move[DispoItem::Divisional] = plain(MoveDivisional);
    tables.move[DispoItem::Windchest] = withEditor(MoveWindchest);
    tables.move[DispoItem::Enclosure] = plain(MoveEnclosure);
    tables.move[DispoItem::Tremulant] = plain(MoveTremulant);
    tables.move[DispoItem::General] = plain(MoveGeneral);
    tables.move[DispoItem::FixGeneral] = plain(MoveFixGeneral);
    tables.move[DispoItem::Piston] = plain(MovePiston);
    tables.move[DispoItem::Label] = plain(MoveLabel);
    tables.move[DispoItem::ConsoleLayout] = plain(MoveLayout);
}
