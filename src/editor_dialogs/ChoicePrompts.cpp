#include "editor_dialogs/ChoicePrompts.h"

#include "editor/DispoEd.h"
#include "editor/DispoEdRules.h"
#include "editor/DispoEdTables.h"
#include "editor/DispoItemData.h"
#include "editor/DispoRowData.h"
#include "editor_dialogs/ChkLstDlg.h"
#include "editor_dialogs/EnumDlg.h"
#include "files/OrgFile.h"
#include "foundation/MidiFunctionName.h"
#include "model/OrgCoupler.h"
#include "model/OrgEnclosure.h"
#include "model/OrgManual.h"
#include "model/OrgStop.h"
#include "model/OrgTremulant.h"
#include "model/OrgWindchest.h"
#include "model/SostenutoCpl.h"

#include <wx/checkbox.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <typeinfo>
#include <utility>
#include <vector>

namespace {

// The most tremulants or enclosures one windchest can hold.
constexpr int WindchestSetLimit = OrgWindchest::MaxEntries;
// Couplers numbered above this belong to the program's own frame, not to the
// disposition, and are never offered as links.
constexpr int LastDispositionCoupler = 90;

int FieldValue(const DispoRowData& row)
{
    return static_cast<int>(ReadFieldNumber(row.field).value_or(0));
}

// The organ's first manual number: 0 with a pedal, 1 without.
int FirstManualOf(const OrgFile& organ)
{
    return std::max<int>(organ.FirstManual, 0);
}

// The names of the organ's manuals from its first to its last.
wxArrayString ManualNames(const OrgFile& organ)
{
    wxArrayString names;
    for (int m = FirstManualOf(organ); m <= std::min<int>(organ.LastManual, 6); ++m)
        names.Add(organ.Manuals[m].GetPlainName());
    return names;
}

template <typename T> wxArrayString NamesOf(const std::vector<std::unique_ptr<T>>& list)
{
    wxArrayString names;
    for (const auto& object : list)
        names.Add(object->GetPlainName());
    return names;
}

// Opens the choice over the editor; true when it ended with OK. The dialog's
// reports write the model; its last one, when it goes, keeps the confirmed
// line or puts the opening one back. `confirm`, asked after OK while the
// dialog still stands, may refuse the change: the opening line is then what
// the dialog puts back.
bool ChooseOne(DispoEd& editor, const wxArrayString& choices, int selection, const wxString& title,
               const wxString& text, const wxString& boxLabel, bool (*confirm)(DispoEd&) = nullptr)
{
    EnumDlg dialog(&editor, choices, selection, title, text, boxLabel);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    if (confirm != nullptr && !confirm(editor)) {
        dialog.selection = selection;
        return false;
    }
    return true;
}

// Shows `items` with the members `ticked` (item indices) ticked and the item
// `fixed` (when not -1) shown but not to be changed; after OK answers the
// ticked items in ascending order, else nothing.
std::optional<std::vector<int>> ChooseSet(DispoEd& editor, const wxArrayString& items,
                                          const std::vector<int>& ticked, const wxString& title,
                                          const wxString& text, int fixed = -1)
{
    ChkLstDlg dialog(&editor, items, title, text);
    for (int i : ticked)
        if (i >= 0 && i < dialog.count)
            dialog.checks[static_cast<size_t>(i)]->SetValue(true);
    if (fixed >= 0 && fixed < dialog.count)
        dialog.checks[static_cast<size_t>(fixed)]->Disable();
    if (dialog.ShowModal() != wxID_OK)
        return std::nullopt;
    std::vector<int> chosen;
    for (int i = 0; i < dialog.count; ++i)
        if (dialog.checks[static_cast<size_t>(i)]->GetValue())
            chosen.push_back(i);
    return chosen;
}

bool AskPipesFile(DispoEd& editor)
{
    return ConfirmPipesFileDeletion(&editor);
}

OrgWindchest* WindchestOf(OrgFile& organ, const DispoItemData& item)
{
    // Item j stands for group j + 1; record 0 is the organ's own.
    if (item.index < 0 || static_cast<size_t>(item.index) + 1 >= organ.Windchests.size())
        return nullptr;
    return organ.Windchests[static_cast<size_t>(item.index) + 1].get();
}

// One of a windchest's two sets: its tremulants or its enclosures, indices
// from 0 into the organ's list.
bool PromptWindchestSet(DispoEd& editor, const DispoItemData& item, bool tremulants)
{
    OrgFile* organ = theOrgan;
    OrgWindchest* windchest = organ != nullptr ? WindchestOf(*organ, item) : nullptr;
    if (windchest == nullptr)
        return false;
    int16_t& count = tremulants ? windchest->NumberOfTremulants : windchest->NumberOfEnclosures;
    int16_t* members = tremulants ? windchest->Tremulants : windchest->Enclosures;
    const wxArrayString items =
        tremulants ? NamesOf(organ->Tremulants) : NamesOf(organ->Enclosures);
    const std::vector<int> current(members, members + std::clamp<int>(count, 0, WindchestSetLimit));
    const wxString title =
        (tremulants ? _("Tremulants of windchest ") : _("Enclosures of windchest ")) +
        windchest->name;
    const wxString text =
        tremulants ? _("Select the tremulants that modulate this windchest.\nBe consistent with "
                       "the manual settings!\nMaximum 6 tremulants can be assigned to a windchest.")
                   : _("Select the enclosures that are built onto this windchest.\nMaximum 6 "
                       "enclosures can be assigned to a windchest.");
    const std::optional<std::vector<int>> chosen = ChooseSet(editor, items, current, title, text);
    if (!chosen)
        return false;
    if (static_cast<int>(chosen->size()) > WindchestSetLimit) {
        ShowEditorMessage(
            tremulants ? _("Sorry, but you can not use more than 6 tremulants for a windchest!")
                       : _("Sorry, but you can not use more than 6 enclosures for a windchest!"));
        return false;
    }
    for (size_t k = 0; k < chosen->size(); ++k)
        members[k] = static_cast<int16_t>((*chosen)[k]);
    count = static_cast<int16_t>(chosen->size());
    return true;
}

} // namespace

bool PromptMidiInput(DispoEd& editor, DispoRowData& row, const DispoItemData&)
{
    if (!ReadFieldNumber(row.field))
        return false;
    // Console functions 8..13 are the six manual inputs, the pedal's first.
    wxArrayString choices;
    for (int input = 1; input <= 6; ++input)
        choices.Add(wxString::Format(_("%d. "), input) + MidiFunctionName(input + 7));
    return ChooseOne(
        editor, choices, FieldValue(row) - 1, _("MIDI Input Number selection"),
        _("The MIDI Input number is the internal index of manual which the object belongs to."),
        _("Manuals"));
}

bool PromptWindchest(DispoEd& editor, DispoRowData& row, const DispoItemData& item)
{
    auto* stop = dynamic_cast<OrgStop*>(item.object);
    OrgFile* organ = theOrgan;
    if (stop == nullptr || organ == nullptr)
        return false;
    editor.preview.object = stop;
    wxArrayString choices;
    for (size_t j = 1; j < organ->Windchests.size(); ++j)
        choices.Add(organ->Windchests[j]->name);
    return ChooseOne(editor, choices, FieldValue(row) - 1, _("Windchest"),
                     _("Windchest is the same for all the pipes of this stop.\nUsually it is true "
                       "for the whole werk, but this is not mandatory.\nAlso be consistent, "
                       "because tremulants and enclosures are associated with windchests."),
                     _("Windchest"), AskPipesFile);
}

bool PromptDestinationManual(DispoEd& editor, DispoRowData& row, const DispoItemData& item)
{
    auto* coupler = dynamic_cast<OrgCoupler*>(item.object);
    OrgFile* organ = theOrgan;
    if (coupler == nullptr || organ == nullptr)
        return false;
    // The preview silences this coupler around the change, so that held keys
    // leave the old destination and press the new one.
    editor.preview.object = coupler;
    return ChooseOne(
        editor, ManualNames(*organ), FieldValue(row) - FirstManualOf(*organ),
        _("Destination manual selection"),
        _("The manual which is attached to the source (source is the manual you play on)."),
        _("Manuals"));
}

bool PromptSostenutoManual(DispoEd& editor, DispoRowData& row, const DispoItemData&)
{
    OrgFile* organ = theOrgan;
    if (organ == nullptr || !organ->Sostenuto)
        return false;
    editor.preview.object = organ->Sostenuto.get();
    return ChooseOne(editor, ManualNames(*organ), FieldValue(row) - FirstManualOf(*organ),
                     _("Sostenuto manual selection"),
                     _("The manual where the Sostenuto coupler works on."), _("Manual:"));
}

bool PromptWindchestTremulants(DispoEd& editor, DispoRowData&, const DispoItemData& item)
{
    return PromptWindchestSet(editor, item, true);
}

bool PromptWindchestEnclosures(DispoEd& editor, DispoRowData&, const DispoItemData& item)
{
    return PromptWindchestSet(editor, item, false);
}

bool PromptManualTremulants(DispoEd& editor, DispoRowData&, const DispoItemData& item)
{
    OrgFile* organ = theOrgan;
    auto* manual = dynamic_cast<OrgManual*>(item.object);
    if (organ == nullptr || manual == nullptr)
        return false;
    // A manual counts its tremulants from 1, a windchest from 0.
    std::vector<int> current;
    for (int k = 0; k < std::clamp<int>(manual->tremulantCount, 0, OrgManual::MaxTremulants); ++k)
        current.push_back(manual->tremulants[k] - 1);
    const std::optional<std::vector<int>> chosen = ChooseSet(
        editor, NamesOf(organ->Tremulants), current, _("Tremulants of ") + manual->GetPlainName(),
        _("Select the tremulants that associated with this manual.\nBe consistent with the "
          "windchest settings!"));
    if (!chosen)
        return false;
    // The organ holds no more tremulants than a manual can list.
    const size_t kept = std::min<size_t>(chosen->size(), OrgManual::MaxTremulants);
    for (size_t k = 0; k < kept; ++k)
        manual->tremulants[k] = static_cast<int16_t>((*chosen)[k] + 1);
    manual->tremulantCount = static_cast<int16_t>(kept);
    return true;
}

bool PromptLinks(DispoEd& editor, DispoRowData&, const DispoItemData& item)
{
    OrgFile* organ = theOrgan;
    auto* drawstop = dynamic_cast<OrgDrawstop*>(item.object);
    if (organ == nullptr || drawstop == nullptr)
        return false;
    const std::type_info& kind = typeid(*drawstop);
    if (kind == typeid(SostenutoCpl)) {
        ShowEditorMessage(_("Sostenuto coupler can not be linked with other drawstops."));
        return false;
    }
    // The drawstops the links may name, by their index in the drawstop's own
    // list (a link is such an index), each with its line or -1 when offered
    // none. Stops and couplers link within the manual whose lists the model
    // follows when the drawstop switches.
    OrgManual* manual = nullptr;
    if (drawstop->manualIndex >= std::max<int>(organ->FirstManual, 0) &&
        drawstop->manualIndex <= std::min<int>(organ->LastManual, 6))
        manual = &organ->Manuals[drawstop->manualIndex];
    wxArrayString items;
    std::vector<int> lineOf;
    int own = -1;
    auto offer = [&](const OrgDrawstop& candidate, bool offered) {
        if (&candidate == drawstop && offered)
            own = static_cast<int>(items.size());
        lineOf.push_back(offered ? static_cast<int>(items.size()) : -1);
        if (offered)
            items.Add(candidate.GetPlainName());
    };
    if (kind == typeid(OrgStop)) {
        if (manual == nullptr)
            return false;
        for (const auto& stop : manual->stops)
            offer(*stop, true);
    } else if (kind == typeid(OrgCoupler)) {
        if (manual == nullptr)
            return false;
        for (const auto& coupler : manual->couplers)
            offer(*coupler, coupler->number >= 1 && coupler->number <= LastDispositionCoupler);
    } else if (kind == typeid(OrgTremulant)) {
        for (const auto& tremulant : organ->Tremulants)
            offer(*tremulant, true);
    } else {
        // The locker, the crescendo inhibitor and the collectives.
        return false;
    }
    std::vector<int> ticked;
    for (int16_t link : drawstop->links)
        if (link >= 0 && static_cast<size_t>(link) < lineOf.size() &&
            lineOf[static_cast<size_t>(link)] >= 0)
            ticked.push_back(lineOf[static_cast<size_t>(link)]);
    const std::optional<std::vector<int>> chosen = ChooseSet(
        editor, items, ticked, drawstop->GetPlainName() + " " + _("links"),
        _("You can define linked controls,\nthen if this drawstop is switched,\nthe linked ones "
          "also switch."),
        own);
    if (!chosen)
        return false;
    // Links to drawstops that were not offered go.
    drawstop->links.clear();
    for (size_t index = 0; index < lineOf.size(); ++index)
        if (lineOf[index] >= 0 && std::binary_search(chosen->begin(), chosen->end(), lineOf[index]))
            drawstop->links.push_back(static_cast<int16_t>(index));
    return true;
}

void InstallChoicePrompts(DispoEdTables& tables)
{
    using Prompt = bool (*)(DispoEd&, DispoRowData&, const DispoItemData&);
    const std::pair<int, Prompt> prompts[] = {
        {EditKind::MidiInput, PromptMidiInput},
        {EditKind::Windchest, PromptWindchest},
        {EditKind::DestinationManual, PromptDestinationManual},
        {EditKind::SostenutoManual, PromptSostenutoManual},
        {EditKind::WindchestTremulants, PromptWindchestTremulants},
        {EditKind::WindchestEnclosures, PromptWindchestEnclosures},
        {EditKind::ManualTremulants, PromptManualTremulants},
        {EditKind::Links, PromptLinks},
    };
    for (const auto& [kind, prompt] : prompts)
        tables.modify[static_cast<size_t>(kind)] = [prompt = prompt](DispoEd& editor,
                                                                     DispoRowData& row) {
            const DispoItemData* item = editor.SelectedItemData();
            return item != nullptr && prompt(editor, row, *item);
        };
}
