// "&Add" and "&Delete" on the manuals and the stops of the disposition.
#include "editor/DispoEd.h"
#include "editor/DispoEdRules.h"
#include "editor/DispoEdStructure.h"
#include "editor/DispoItemData.h"
#include "files/OrgFile.h"
#include "foundation/OrgPrompt.h"
#include "model/ManualRange.h"
#include "model/OrgCoupler.h"
#include "model/OrgStop.h"
#include "model/OrgWindchest.h"
#include "model/StructureRef.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>

#include <algorithm>
#include <climits>

namespace {

// AddStop refuses a new stop once a manual already holds this many.
constexpr int MaxStopsPerManual = 64;
// Manual records run from 0 to this index. Record 0 is the one AddManual offers as a pedal and
// gives 25 keys instead of 49. MIDI inputs given to new manuals are also capped at this value.
constexpr int HighestManual = 6;

// Couplers numbered above this belong to the software frame only and do not
// count as objects of a manual.
bool IsDispositionCoupler(const OrgCoupler& coupler)
{
    return coupler.number <= 99;
}

// Every object of the manual goes, its panel links with it.
template <class T> void ClearTable(std::vector<T>& table)
{
    // Each object is unlinked while it still exists, because clear() then destroys the objects the
    // table owns.
    for (auto& object : table)
        UnlinkFromPanels(object.get());
    table.clear();
}

// A manual record as a new manual starts.
void ResetManual(OrgManual& manual, int number, int midiInput)
{
    // The record may still hold a deleted manual's leftovers, because DeleteManual only narrows
    // the published range. Couplers numbered above 99 do not block that deletion, so they can
    // remain here until this clears them.
    ClearTable(manual.stops);
    ClearTable(manual.couplers);
    // A deleted manual had no divisionals left; a record never used has none.
    manual.divisionals.clear();
    manual.tremulantCount = 0;
    std::fill(std::begin(manual.tremulants), std::end(manual.tremulants), int16_t{0});
    std::fill(std::begin(manual.keyStates), std::end(manual.keyStates), int16_t{0});
    std::fill(std::begin(manual.keyEchoes), std::end(manual.keyEchoes), uint16_t{0});
    std::fill(std::begin(manual.keyPlaysStops), std::end(manual.keyPlaysStops), uint8_t{0});
    manual.keyColourInverted = false;
    manual.keyColourWooden = false;
    manual.manualIndex = static_cast<int16_t>(number);
    manual.midiInput = static_cast<int16_t>(midiInput);
    manual.name = ManualLabels[number];
    manual.firstAccessibleKey = 1;
    manual.firstMidiNote = 36;
    // The pedal gets 25 keys and a manual 49. Both start at MIDI note 36, so a manual spans notes
    // 36 to 84.
    const int16_t keys = number == 0 ? 25 : 49;
    manual.logicalKeyCount = keys;
    manual.accessibleKeyCount = keys;
    manual.volume = 100;
    manual.outPort = 0;
    manual.midiLowNote = 0;
    manual.midiHighNote = 127;
    PrepareNewConsoleControl(manual);
}

} // namespace

// The pedal question is asked only while FirstManual is above 0, that is, while no pedal is in the
// range. Yes picks record 0 with input 1. No falls through to the next manual. Cancel or closing
// the dialog returns false and changes nothing.
bool AddManual(DispoEd& editor, const DispoItemData&)
{
    OrgFile* organ = theOrgan;
    if (organ == nullptr)
        return false;
    int number = -1;
    int preferredInput = 0;
    if (organ->FirstManual > 0) {
        const int answer = GetPrompt().ShowMessage(
            _("Do you want to add a Pedal to the disposition?"), _("New manual selection"),
            wxYES_NO | wxCANCEL | wxICON_QUESTION);
        if (answer == wxYES) {
            number = 0;
            preferredInput = 1;
        } else if (answer != wxNO) {
            return false;
        }
    }
    if (number < 0) {
        // Example: with LastManual 3 the new manual is record 4, and its preferred input is 5.
        number = organ->LastManual + 1;
        if (number > HighestManual) {
            ShowEditorMessage(_("All manuals are used, can not add more."));
            return false;
        }
        preferredInput = organ->LastManual + 2;
    }

    // Only the records inside the current range, clamped to 0..HighestManual, count as used
    // inputs.
    std::vector<int> usedInputs;
    for (int m = std::max<int>(organ->FirstManual, 0);
         m <= std::min<int>(organ->LastManual, HighestManual); ++m)
        usedInputs.push_back(organ->Manuals[m].midiInput);
    // A preferred input already in use is replaced by SmallestFreeNumber over 1..HighestManual +
    // 1. Either way the result is clamped to HighestManual.
    int input = preferredInput;
    if (std::find(usedInputs.begin(), usedInputs.end(), input) != usedInputs.end())
        input = SmallestFreeNumber(usedInputs, 1, HighestManual + 1);
    input = std::min(input, HighestManual);

    // The record is reset before the bound is published, so it is already clean when the range
    // first includes it.
    ResetManual(organ->Manuals[number], number, input);
    if (number == 0)
        PublishManualBound(organ->FirstManual, 0);
    else
        PublishManualBound(organ->LastManual, number);
    // The editor re-selects the pair (parent 0, new manual's number) after the add.
    editor.restoreParentIndex = 0;
    editor.restoreIndex = number;
    return true;
}

bool DeleteManual(DispoEd&, const DispoItemData& item)
{
    OrgFile* organ = theOrgan;
    const int i = item.index;
    if (organ == nullptr || i < 0 || i > organ->LastManual)
        return false;
    // Only the two ends can go: the pedal while it is in the range, or the record at LastManual.
    // Example: FirstManual 0 and LastManual 3 allow 0 and 3 and refuse 1 and 2.
    if ((i > 0 && i < organ->LastManual) || (i == 0 && organ->FirstManual > 0)) {
        ShowEditorMessage(_("Only the last manual (or the pedal) is deletable."));
        return false;
    }
    // This check applies to the pedal too: with LastManual below 2 nothing is deletable.
    if (organ->LastManual < 2) {
        ShowEditorMessage(_("Can not delete the first and only manual!"));
        return false;
    }
    OrgManual& manual = organ->Manuals[i];
    // Only couplers numbered 1..99 block the deletion. Higher ones stay in the record until
    // ResetManual clears it.
    const auto couplers = std::count_if(manual.couplers.begin(), manual.couplers.end(),
                                        [](const auto& c) { return IsDispositionCoupler(*c); });
    if (!manual.stops.empty() || !manual.divisionals.empty() || manual.tremulantCount > 0 ||
        couplers > 0) {
        ShowEditorMessage(_("Can not delete a manual if it has objects.\nPlease first delete all "
                            "stops, couplers, divisionals and tremulants."));
        return false;
    }
    const wxString users = CollectUsers(SC_ManualDeleteQuery, i);
    if (!users.empty()) {
        // Each user begins with "; "; the first one's goes.
        ShowEditorMessage(_("Can not delete the manual, because it is the destination of the "
                            "following coupler(s):\n") +
                          users.Mid(2));
        return false;
    }
    if (!ConfirmEdit(manual.GetPlainName() + _("\nAre you sure you want to delete this manual?")))
        return false;
    // The manual's own panel links go before the range shrinks.
    UnlinkFromPanels(&manual);
    // Only the range narrows; the record stays as it is.
    if (i == 0)
        PublishManualBound(organ->FirstManual, 1);
    else
        PublishManualBound(organ->LastManual, organ->LastManual - 1);
    return true;
}

bool AddStop(DispoEd& editor, const DispoItemData& item)
{
    OrgFile* organ = theOrgan;
    const int m = item.parentIndex;
    if (organ == nullptr || m < 0 || m > HighestManual)
        return false;
    OrgManual& manual = organ->Manuals[m];
    const int n = static_cast<int>(manual.stops.size());
    if (n >= MaxStopsPerManual) {
        RefuseAtLimit(_("Reached the limit of stops per manual (max. %d), can not add more!"),
                      MaxStopsPerManual);
        return false;
    }
    // This question comes before anything is built, so answering no leaves the organ unchanged.
    if (!ConfirmPipesFileDeletion(&editor))
        return false;

    // Default names are made unique only within this manual. Id numbers are gathered from every
    // manual, so a new stop's number is unique across the organ.
    std::vector<wxString> names;
    for (const auto& stop : manual.stops)
        names.push_back(stop->name);
    std::vector<int> numbers;
    for (const OrgManual& each : organ->Manuals)
        for (const auto& stop : each.stops)
            numbers.push_back(stop->number);

    auto stop = std::make_unique<OrgStop>();
    stop->name = DefaultName(_("S.%d"), names);
    stop->number = SmallestFreeNumber(numbers, 1, INT_MAX);
    stop->manualIndex = static_cast<int16_t>(m);
    PrepareNewConsoleControl(*stop);
    // A new stop joins the windchest group of the manual's first stop. In an empty manual it gets
    // group m + 1 when that group exists, and otherwise keeps the class default. Example: four
    // windchest records give 3 groups, so manual 2 gets group 3 and manual 4 keeps the default.
    const int groups = std::max(0, static_cast<int>(organ->Windchests.size()) - 1);
    if (n > 0)
        stop->WindchestGroup = manual.stops.front()->WindchestGroup;
    else if (m < groups)
        stop->WindchestGroup = static_cast<int16_t>(m + 1);

    WithSoundClosed([&] {
        manual.stops.push_back(std::move(stop));
        organ->StopTotal = static_cast<int16_t>(organ->StopTotal + 1);
    });
    editor.restoreParentIndex = m;
    // n is the new stop's index after push_back, which the editor re-selects.
    editor.restoreIndex = n;
    return true;
}

bool DeleteStop(DispoEd& editor, const DispoItemData& item)
{
    OrgFile* organ = theOrgan;
    const int m = item.parentIndex;
    const int i = item.index;
    if (organ == nullptr || m < 0 || m > HighestManual)
        return false;
    OrgManual& manual = organ->Manuals[m];
    if (i < 0 || i >= static_cast<int>(manual.stops.size()))
        return false;
    OrgStop& stop = *manual.stops[static_cast<size_t>(i)];
    // Pipes, then references, are checked before any question is asked, so a refusal never prompts
    // the user.
    if (stop.NumberOfLogicalPipes > 0) {
        ShowEditorMessage(_("Can not delete a stop if it has pipes."));
        return false;
    }
    const wxString users = CollectUsers(SC_StopDeleteQuery, i, m);
    if (!users.empty()) {
        ShowEditorMessage(_("Can not delete the stop, because it is referenced by:") + users);
        return false;
    }
    if (!ConfirmEdit(stop.GetPlainName() + _("\nAre you sure you want to delete this stop?")))
        return false;
    if (!ConfirmPipesFileDeletion(&editor))
        return false;
    WithSoundClosed([&] {
        EraseFromTable(manual.stops, static_cast<size_t>(i));
        // StopTotal is clamped so it never goes below 0. NotifyDeleted runs after the erase and
        // before the collectives are rebuilt, all with the sound closed.
        organ->StopTotal = static_cast<int16_t>(std::max(0, organ->StopTotal - 1));
        NotifyDeleted(SC_StopDeleted, i, m);
        // The collectives' masks are bits by stop position.
        organ->UpdateCollectives();
    });
    return true;
}
