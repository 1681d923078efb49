/*
 * Shows and edits the loaded organ in a modal notebook dialog of six pages: Disposition, Manuals,
 * Windchests, Enclosures, Tremulants and Intonation. Its controls write straight into the global
 * organ model as they change, so each edit is heard while the dialog is open. The Enclosures page
 * only displays. The constructor builds every page, then takes a snapshot with KeepValues, then
 * fills the pages through their choice handlers. On OK the destructor keeps the edits, clears the
 * tuning system and refreshes the coupler window; on any other return code it writes the snapshot
 * back through RestoreKeptValues. The updating_ flag, set by SetSpin, keeps values the code shows
 * itself from being written back by the spin handlers. On the Intonation page a grid of per-pipe
 * values is edited through MyCellEditor spin editors, and each value reaches the sound through the
 * chosen stop's StopVoicing.
 */
#include "intonation/IntonationDlg.h"

#include "console/CouplerFrame.h"
#include "foundation/MidiCriticalSection.h"
#include "model/OrgCoupler.h"
#include "model/OrgEnclosure.h"
#include "model/OrgManual.h"
#include "model/OrgModel.h"
#include "model/OrgStop.h"
#include "model/OrgTremulant.h"
#include "model/OrgWindchest.h"

#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdlib>

#ifdef __WXGTK__
#include <dlfcn.h>
#endif

namespace {

// One row of the Tremulants page: its label, the spin's range and minimum width, and its unit
// text, which is passed through the translation catalogue only when translateUnit is set.
// OnTremulantValue also clamps each typed value to the range given here.
struct SpinRow {
    const char* label;
    int minimum, maximum, width;
    const char* unit;
    bool translateUnit;
};
// Period, start, stop, volume depth, pitch depth: the ranges the definition
// reader accepts for these keys.
const SpinRow tremulantRows[IntonationDlg::TremulantValues] = {
    {"Period: ", 32, 441000, 100, "millisec", true}, {"Start: ", 1, 100, 50, "tenth sec", true},
    {"Stop: ", 1, 100, 50, "tenth sec", true},       {"Volume amp: ", 1, 100, 50, "%", false},
    {"Pitch amp: ", 0, 100, 50, "%", false},
};

// Looks up a UTF-8 literal in the loaded translation catalogue; an untranslated text comes back
// unchanged.
wxString Tr(const char* text)
{
    return wxGetTranslation(wxString::FromUTF8(text));
}

// Fills the translated format's single %d; for example Counted("%d keys", 61) gives "61 keys" when
// there is no translation.
wxString Counted(const char* format, int count)
{
    return wxString::Format(Tr(format), count);
}

// At least `width` pixels wide, wider where GTK needs more room for the
// digits and both arrows: a narrower spin button is drawn cut and warned about.
wxSpinCtrl* NewSpin(wxWindow* parent, int id, int width, int minimum, int maximum)
{
    // Created with initial value 0; the real value comes later through SetSpin, once the page's
    // choice handler has run.
    auto* spin = new wxSpinCtrl(parent, id, wxString(), wxDefaultPosition, wxDefaultSize,
                                wxSP_ARROW_KEYS, minimum, maximum, 0, "wxSpinCtrl");
    // The height of -1 keeps the default height. The width is the larger of the two: a request of
    // 50 against a best width of 72 gives 72.
    spin->SetInitialSize(wxSize(std::max(width, spin->GetBestSize().x), -1));
    return spin;
}

// Created empty; every caller appends its entries afterwards.
wxChoice* NewChoice(wxWindow* parent, int id)
{
    return new wxChoice(parent, id, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0,
                        wxDefaultValidator, "choice");
}

// Each page owns a vertical sizer from the start, because AddToPage and AddRow add to
// page->GetSizer() without checking it.
wxPanel* NewPage(wxWindow* parent)
{
    auto* page = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                             wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
    page->SetSizer(new wxBoxSizer(wxVERTICAL));
    return page;
}

// Stacks the window below the earlier ones, stretched to the page's width, with a 5-pixel border
// on every side.
void AddToPage(wxPanel* page, wxWindow* window)
{
    page->GetSizer()->Add(window, 0, wxALL | wxEXPAND, 5);
}

// The returned horizontal row is already on the page, so callers only add its label, spin and
// unit.
wxBoxSizer* AddRow(wxPanel* page)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    page->GetSizer()->Add(row, 0, wxALL | wxEXPAND, 5);
    return row;
}

// Dereferences the global model with no check. RunIntonationDialog refuses to build the dialog
// while no model is loaded, and the destructor returns early if the model is gone.
OrgModel& Organ()
{
    return *theOrganModel;
}

// Windchest groups 1..count name records of the organ; entry 0 is the spare.
int GroupCount()
{
    // Clamping to the vector's size minus one keeps Group(g) inside organ.Windchests. For example,
    // 5 declared groups with 4 vector entries give 3 groups, and an empty vector gives max(0, -1)
    // = 0.
    const OrgModel& organ = Organ();
    return std::max(0, std::min<int>(organ.NumberOfWindchestGroups,
                                     static_cast<int>(organ.Windchests.size()) - 1));
}

// Gives the entry held at index g for g in 1..GroupCount, and null for any other g, including the
// spare entry 0.
OrgWindchest* Group(int g)
{
    OrgModel& organ = Organ();
    if (g < 1 || g > GroupCount())
        return nullptr;
    return organ.Windchests[static_cast<size_t>(g)].get();
}

// Holds a stored 16-bit count to 0..MaxEntries, so a negative count lists nothing and a larger one
// never runs past MaxEntries entries.
int EntryCount(int16_t count)
{
    return std::clamp<int>(count, 0, OrgWindchest::MaxEntries);
}

// The flag is the dialog's updating_, passed by reference. Every spin handler returns at once
// while it is set, so the event SetValue may raise does not write the value it shows back into the
// model.
void SetSpin(wxSpinCtrl* spin, int value, bool& updating)
{
    updating = true;
    spin->SetValue(value);
    updating = false;
}

} // namespace

// The dialog's title is translated, and its style is the plain dialog style.
IntonationDlg::IntonationDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, _("Intonation settings"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE, "dialog")
{
    SetMinSize(wxSize(500, 200));
    const OrgModel& organ = Organ();
    // Holds the manual range inside 0..6. Every later loop over m, and every per-manual member
    // indexed by m (voicings_, kept_.manualVolume, kept_.couplerHidden), uses this range.
    firstManual_ = std::max<int>(organ.FirstManual, 0);
    lastManual_ = std::min<int>(organ.LastManual, 6);

    // The pages are built before KeepValues runs. Building them only reads the model and creates
    // the controls that the handlers below fill.
    auto* main = new wxBoxSizer(wxVERTICAL);
    book_ = new wxNotebook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "notebook");
    book_->AddPage(CreateDispositionPage(book_), _("Disposition"));
    book_->AddPage(CreateManualsPage(book_), _("Manuals"));
    book_->AddPage(CreateWindchestsPage(book_), _("Windchests"));
    book_->AddPage(CreateEnclosuresPage(book_), _("Enclosures"));
    book_->AddPage(CreateTremulantsPage(book_), _("Tremulants"));
    book_->AddPage(CreateIntonationPage(book_), _("Intonation"));
    main->Add(book_, 0, wxALL | wxEXPAND, 5);
    // The standard OK and Cancel buttons end the modal loop with wxID_OK or wxID_CANCEL, which the
    // destructor reads back through GetReturnCode.
    main->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxEXPAND, 5);
    main->AddSpacer(5);
    SetSizerAndFit(main);
    Centre(wxBOTH);

    // The snapshot must be taken before any handler can write, and before OnPipeManualChoice runs,
    // because FillPipeGrid finds its stop through the voicings_ that KeepValues makes.
    KeepValues();
    // Shows the kept main volume without OnVolumeAdjust writing it back.
    SetSpin(volumeAdjust_, kept_.volumeAdjust, updating_);

    // Each page shows its first entry; a page with none shows its empty state.
    wxCommandEvent none;
    // The handlers are called directly with an empty event; none of them reads the event.
    for (wxChoice* choice : {manualChoice_, windchestChoice_, enclosureChoice_, tremulantChoice_})
        if (choice->GetCount() > 0)
            choice->SetSelection(0);
    OnManualChoice(none);
    OnWindchestChoice(none);
    OnEnclosureChoice(none);
    OnTremulantChoice(none);
    if (pipeManualChoice_->GetCount() > 0)
        pipeManualChoice_->SetSelection(0);
    // Runs after the pipe manual is selected, so the grid is filled for that manual's first stop.
    OnPipeManualChoice(none);
    // The pages now show their first entries' texts, which need more room
    // than the empty ones the window was first fitted to.
    GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
}

// Runs when RunIntonationDialog's stack object goes out of scope, so it comes after onOk has
// already been called.
IntonationDlg::~IntonationDlg()
{
    // Without a model there is nothing left to keep or restore.
    if (theOrganModel == nullptr)
        return;
    if (GetReturnCode() == wxID_OK) {
        // The pipes' pitches may now differ from any tuning system.
        Organ().TuneSystem = 0;
        // Rebuilds the coupler window, which only then shows the hidden flags toggled on the
        // Manuals page.
        if (CouplerFrame* couplers = GetCouplerFrame())
            couplers->UpdateAll();
        return;
    }
    // Every other return code, including Escape and the close box, puts back what KeepValues
    // found.
    RestoreKeptValues();
}

// Both events reach the same handler, so every handler reads its value from the spin itself rather
// than from the event.
void IntonationDlg::BindSpin(wxSpinCtrl* spin, void (IntonationDlg::*handler)(wxCommandEvent&))
{
    // Typing raises the text event; the arrows raise both, which write the
    // same value twice.
    spin->Bind(wxEVT_TEXT, handler, this);
    spin->Bind(wxEVT_SPINCTRL, handler, this);
}

// ---------------------------------------------------------------------------
// Kept values

void IntonationDlg::KeepValues()
{
    // Records everything the pages can change: the main volume, every group's pan, the five values
    // of each tremulant, and, per manual, its volume, the hidden flags of its listed couplers and
    // one StopVoicing for each stop that StopVoicing::Find accepts.
    OrgModel& organ = Organ();
    kept_.volumeAdjust = organ.VolumeAdjust;
    kept_.pans.clear();
    for (const auto& group : organ.Windchests)
        kept_.pans.push_back(group ? group->Panpot.Load() : 64);
    kept_.tremulants.clear();
    for (const auto& t : organ.Tremulants)
        kept_.tremulants.push_back(
            t ? std::array<int, TremulantValues>{t->Period.Load(), t->StartRate.Load(),
                                                 t->StopRate.Load(), t->AmpModDepth.Load(),
                                                 t->TuneModDepth.Load()}
              : std::array<int, TremulantValues>{});
    for (int m = firstManual_; m <= lastManual_; ++m) {
        OrgManual& manual = organ.Manuals[m];
        kept_.manualVolume[m] = manual.volume;
        kept_.couplerHidden[m].clear();
        // The flags are kept in ListedCouplers order, which RestoreKeptValues reproduces when it
        // pairs them again.
        for (OrgCoupler* coupler : ListedCouplers(m))
            kept_.couplerHidden[m].push_back(coupler->hidden);
        // The voicings are rebuilt from scratch, so each manual's list holds only the stops Find
        // accepted, in stop order. RestoreKeptValues later calls Restore on these same objects.
        voicings_[m].clear();
        for (size_t s = 0; s < manual.stops.size(); ++s) {
            OrgManual* found = nullptr;
            OrgStop* stop = nullptr;
            OrgWindchest* group = nullptr;
            if (StopVoicing::Find(m, static_cast<int>(s), found, stop, group))
                voicings_[m].push_back(std::make_unique<StopVoicing>(*found, *stop, group));
        }
    }
}

// Writes the snapshot back field by field. Each loop runs over the shorter of the kept list and
// the model's list, so a list that changed size is restored only as far as both reach.
void IntonationDlg::RestoreKeptValues()
{
    OrgModel& organ = Organ();
    organ.VolumeAdjust = kept_.volumeAdjust;
    // Stored values come back exactly: a pan is not sent through its
    // percentage, which would move values that no percentage maps to.
    for (size_t g = 0; g < kept_.pans.size() && g < organ.Windchests.size(); ++g)
        if (organ.Windchests[g])
            organ.Windchests[g]->Panpot.Store(kept_.pans[g]);
    for (size_t t = 0; t < kept_.tremulants.size() && t < organ.Tremulants.size(); ++t)
        if (OrgTremulant* tremulant = organ.Tremulants[t].get()) {
            const auto& v = kept_.tremulants[t];
            // Period goes in at full width, since its range reaches 441000; the other four were
            // read from the same fields and are narrowed back to int16_t.
            tremulant->Period.Store(v[0]);
            tremulant->StartRate.Store(static_cast<int16_t>(v[1]));
            tremulant->StopRate.Store(static_cast<int16_t>(v[2]));
            tremulant->AmpModDepth.Store(static_cast<int16_t>(v[3]));
            tremulant->TuneModDepth.Store(static_cast<int16_t>(v[4]));
        }
    for (int m = firstManual_; m <= lastManual_; ++m) {
        OrgManual& manual = organ.Manuals[m];
        const std::vector<OrgCoupler*> listed = ListedCouplers(m);
        // Couplers are paired with their kept flags by position in ListedCouplers order.
        for (size_t i = 0; i < listed.size() && i < kept_.couplerHidden[m].size(); ++i)
            listed[i]->hidden = kept_.couplerHidden[m][i];
        // A manual with voicings gets its volume back from the voicings' Restore below. Only a
        // manual without any voicing is written here, under the same MidiLock that SetManualVolume
        // takes.
        if (voicings_[m].empty()) {
            MidiLock lock;
            manual.volume = static_cast<int16_t>(kept_.manualVolume[m]);
        }
        // Each voicing puts back its stop, the manual's volume and the gains
        // of the manual's sounding pipes.
        for (auto& voicing : voicings_[m])
            voicing->Restore();
    }
}

// ---------------------------------------------------------------------------
// Shared look-ups

std::vector<OrgCoupler*> IntonationDlg::ListedCouplers(int manual, int* displayed) const
{
    std::vector<OrgCoupler*> listed;
    int shown = 0;
    OrgModel& organ = Organ();
    // A null coupler is neither counted nor listed.
    const auto consider = [&](OrgCoupler* coupler) {
        if (coupler == nullptr)
            return;
        if (coupler->displayed)
            ++shown;
        else
            listed.push_back(coupler);
    };
    for (const auto& coupler : organ.Manuals[manual].couplers)
        consider(coupler.get());
    for (OrgCoupler* special : {organ.BassCoupler.get(), organ.DiscantCoupler.get()})
        if (special != nullptr && special->manualIndex == manual)
            consider(special);
    if (displayed != nullptr)
        *displayed = shown;
    return listed;
}

// Walks groups 1..GroupCount, each contributing its EntryCount enclosures in turn, which is the
// order CreateEnclosuresPage appended them in. For example, with 2 enclosures in group 1 and 3 in
// group 2, selection 3 becomes 1 after group 1 and returns group 2's second enclosure.
// wxNOT_FOUND, a selection past the end, or an index outside organ.Enclosures each give null.
OrgEnclosure* IntonationDlg::EnclosureAt(int selection) const
{
    OrgModel& organ = Organ();
    if (selection < 0)
        return nullptr;
    for (int g = 1; g <= GroupCount(); ++g) {
        const OrgWindchest& group = *Group(g);
        const int count = EntryCount(group.NumberOfEnclosures);
        if (selection < count) {
            const int index = group.Enclosures[selection];
            return index >= 0 && static_cast<size_t>(index) < organ.Enclosures.size()
                       ? organ.Enclosures[static_cast<size_t>(index)].get()
                       : nullptr;
        }
        selection -= count;
    }
    return nullptr;
}

// The same walk as EnclosureAt, over each group's tremulants, matching the order
// CreateTremulantsPage appended them in.
OrgTremulant* IntonationDlg::TremulantAt(int selection) const
{
    OrgModel& organ = Organ();
    if (selection < 0)
        return nullptr;
    for (int g = 1; g <= GroupCount(); ++g) {
        const OrgWindchest& group = *Group(g);
        const int count = EntryCount(group.NumberOfTremulants);
        if (selection < count) {
            const int index = group.Tremulants[selection];
            return index >= 0 && static_cast<size_t>(index) < organ.Tremulants.size()
                       ? organ.Tremulants[static_cast<size_t>(index)].get()
                       : nullptr;
        }
        selection -= count;
    }
    return nullptr;
}

// The choice lists firstManual_..lastManual_ in order, so selection i is manual firstManual_ + i.
// It gives -1 when nothing is chosen.
int IntonationDlg::ManualOfSelection() const
{
    const int selection = manualChoice_->GetSelection();
    if (selection == wxNOT_FOUND)
        return -1;
    const int m = firstManual_ + selection;
    return m <= lastManual_ ? m : -1;
}

// ---------------------------------------------------------------------------
// "Disposition"

wxPanel* IntonationDlg::CreateDispositionPage(wxNotebook* parent)
{
    // Counts only the stops of the shown manuals. Pipes are counted only for stops whose state has
    // StateLoaded set.
    wxPanel* page = NewPage(parent);
    const OrgModel& organ = Organ();
    int stops = 0;
    int loadedPipes = 0;
    for (int m = firstManual_; m <= lastManual_; ++m)
        for (const auto& stop : organ.Manuals[m].stops) {
            if (!stop)
                continue;
            ++stops;
            if (!(stop->state.Load() & OrgDrawstop::StateLoaded))
                continue;
            // Looks only at the first min(logical pipes, sample entries) pipes and counts those
            // with a sample index of 0 or more. For example, 56 logical pipes with 61 entries, 3
            // of them negative among the first 56, give 53.
            const int pipes = std::min<int>(stop->NumberOfLogicalPipes,
                                            static_cast<int>(stop->sampleIndex.size()));
            for (int k = 0; k < pipes; ++k)
                loadedPipes += stop->sampleIndex[static_cast<size_t>(k)] >= 0 ? 1 : 0;
        }
    // The manual count comes from the clamped range, the stop and pipe counts from the loops
    // above, and the other counts from the model's own fields.
    const std::pair<const char*, int> figures[] = {
        {"%d manuals", lastManual_ - firstManual_ + 1},
        {"%d windchests", organ.NumberOfWindchestGroups},
        {"%d enclosures", organ.NumberOfEnclosures},
        {"%d tremulants", organ.NumberOfTremulants},
        {"%d stops", stops},
        {"%d piston", organ.NumberOfReversiblePistons},
        {"%d div.couplers", organ.NumberOfDivisionalCouplers},
        {"%d setzer-combinations", organ.NumberOfGenerals},
        {"%d pipes", loadedPipes},
    };
    for (const auto& figure : figures)
        AddToPage(page, new wxStaticText(page, wxID_ANY, Counted(figure.first, figure.second)));
    wxBoxSizer* row = AddRow(page);
    row->Add(new wxStaticText(page, wxID_ANY, _("Main vol: ")), 0,
             wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    // Range 1..500 percent; the value is filled in by the constructor after KeepValues.
    volumeAdjust_ = NewSpin(page, IdVolumeAdjust, 50, 1, 500);
    row->Add(volumeAdjust_, 0, wxLEFT, 5);
    row->Add(new wxStaticText(page, wxID_ANY, "%"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 5);
    BindSpin(volumeAdjust_, &IntonationDlg::OnVolumeAdjust);
    return page;
}

void IntonationDlg::OnVolumeAdjust(wxCommandEvent&)
{
    // Set while SetSpin shows a value, so the shown value is not written again.
    if (updating_)
        return;
    // The renderer scales every group by it at each block.
    Organ().VolumeAdjust = std::clamp(volumeAdjust_->GetValue(), 1, 500);
}

// ---------------------------------------------------------------------------
// "Manuals"

wxPanel* IntonationDlg::CreateManualsPage(wxNotebook* parent)
{
    wxPanel* page = NewPage(parent);
    manualChoice_ = NewChoice(page, IdManualChoice);
    for (int m = firstManual_; m <= lastManual_; ++m)
        manualChoice_->Append(wxString::Format("%d. ", m) + Organ().Manuals[m].name);
    AddToPage(page, manualChoice_);
    keysText_ = new wxStaticText(page, wxID_ANY, wxString());
    AddToPage(page, keysText_);
    wxBoxSizer* stopsRow = AddRow(page);
    // Three digits' room: the layout is made before the texts are filled.
    manualStopsText_ = new wxStaticText(page, wxID_ANY, Counted("%d stops: ", 999));
    stopsRow->Add(manualStopsText_, 0, wxALIGN_CENTER_VERTICAL);
    manualStops_ = NewChoice(page, wxID_ANY);
    stopsRow->Add(manualStops_, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 5);
    couplersText_ = new wxStaticText(page, wxID_ANY, wxString());
    AddToPage(page, couplersText_);
    extraCouplersText_ = new wxStaticText(page, wxID_ANY, wxString());
    AddToPage(page, extraCouplersText_);
    couplerList_ = new wxCheckListBox(page, IdCouplerList, wxDefaultPosition, wxDefaultSize, 0,
                                      nullptr, 0, wxDefaultValidator, "listBox");
    AddToPage(page, couplerList_);
    setzerText_ = new wxStaticText(page, wxID_ANY, wxString());
    AddToPage(page, setzerText_);
    manualTremulantsText_ = new wxStaticText(page, wxID_ANY, wxString());
    AddToPage(page, manualTremulantsText_);
    wxBoxSizer* volumeRow = AddRow(page);
    volumeRow->Add(new wxStaticText(page, wxID_ANY, _("Volume: ")), 0,
                   wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    manualVolume_ = NewSpin(page, IdManualVolume, 50, 20, 200);
    volumeRow->Add(manualVolume_, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 5);
    volumeRow->Add(new wxStaticText(page, wxID_ANY, "%"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 5);

    manualChoice_->Bind(wxEVT_CHOICE, &IntonationDlg::OnManualChoice, this);
    couplerList_->Bind(wxEVT_CHECKLISTBOX, &IntonationDlg::OnCouplerToggled, this);
    BindSpin(manualVolume_, &IntonationDlg::OnManualVolume);
    return page;
}

// Refills the Manuals page for the chosen manual. Both lists are cleared first, so a manual with
// fewer entries shows none of the previous one's.
void IntonationDlg::OnManualChoice(wxCommandEvent&)
{
    const int m = ManualOfSelection();
    couplerList_->Clear();
    manualStops_->Clear();
    if (m < 0) {
        // No manual: nothing to show, nothing the controls could write.
        manualVolume_->Enable(false);
        couplerList_->Enable(false);
        return;
    }
    const OrgManual& manual = Organ().Manuals[m];
    // The key and tremulant counts are the manual's own fields; the stop count includes null stop
    // slots, though only non-null stops are listed.
    keysText_->SetLabel(Counted("%d keys", manual.accessibleKeyCount));
    manualStopsText_->SetLabel(Counted("%d stops: ", static_cast<int>(manual.stops.size())));
    for (const auto& stop : manual.stops)
        if (stop)
            manualStops_->Append(stop->GetPlainName());
    if (manualStops_->GetCount() > 0)
        manualStops_->SetSelection(0);

    int displayed = 0;
    const std::vector<OrgCoupler*> listed = ListedCouplers(m, &displayed);
    // Items are appended in ListedCouplers order, so item i is listed[i]. OnCouplerToggled relies
    // on this. A checked item means the coupler is not hidden.
    for (OrgCoupler* coupler : listed) {
        const unsigned item = couplerList_->Append(coupler->GetPlainName());
        couplerList_->Check(item, !coupler->hidden);
    }
    couplersText_->SetLabel(Counted("%d couplers", displayed));
    extraCouplersText_->SetLabel(Counted("%d extra couplers:", static_cast<int>(listed.size())));
    setzerText_->SetLabel(Counted("%d Setzer", static_cast<int>(manual.divisionals.size())));
    manualTremulantsText_->SetLabel(Counted("%d tremulants", manual.tremulantCount));
    // Enabled only after a manual was found; the early return above leaves both controls disabled.
    manualVolume_->Enable(true);
    couplerList_->Enable(true);
    SetSpin(manualVolume_, manual.volume, updating_);
}

void IntonationDlg::OnCouplerToggled(wxCommandEvent&)
{
    // Nothing to write when no manual is chosen.
    const int m = ManualOfSelection();
    if (m < 0)
        return;
    // Every listed coupler is written from its item; the coupler window
    // changes only when OK rebuilds it.
    const std::vector<OrgCoupler*> listed = ListedCouplers(m);
    for (size_t i = 0; i < listed.size() && i < couplerList_->GetCount(); ++i)
        listed[i]->hidden = !couplerList_->IsChecked(static_cast<unsigned>(i));
}

void IntonationDlg::OnManualVolume(wxCommandEvent&)
{
    if (updating_)
        return;
    // The choice index, not the manual number; SetManualVolume adds firstManual_.
    const int index = manualChoice_->GetSelection();
    if (index == wxNOT_FOUND)
        return;
    const int volume = manualVolume_->GetValue();
    SetManualVolume(index, volume);
    // Both manual choices list the same manuals in the same order, so equal indices mean the same
    // manual. The Intonation page's spin is updated to match, and SetSpin keeps OnPipeManualVolume
    // from writing it a second time.
    if (pipeManualChoice_ != nullptr && pipeManualVolume_ != nullptr &&
        pipeManualChoice_->GetSelection() == index)
        SetSpin(pipeManualVolume_, volume, updating_);
}

void IntonationDlg::SetManualVolume(int index, int volume)
{
    // Takes a choice index: a negative index or one past the last manual writes nothing.
    const int m = firstManual_ + index;
    if (index < 0 || m > lastManual_)
        return;
    // Holds the volume to 20..200 percent, the spins' range; for example 250 becomes 200.
    volume = std::clamp(volume, 20, 200);
    if (!voicings_[m].empty()) {
        // Rewrites the gain of every sounding pipe of the manual.
        voicings_[m].front()->SetManualVolume(volume);
        return;
    }
    MidiLock lock;
    // Without voicings only the manual's stored volume changes, under MidiLock.
    Organ().Manuals[m].volume = static_cast<int16_t>(volume);
}

// ---------------------------------------------------------------------------
// "Windchests"

wxPanel* IntonationDlg::CreateWindchestsPage(wxNotebook* parent)
{
    wxPanel* page = NewPage(parent);
    windchestChoice_ = NewChoice(page, IdWindchestChoice);
    const OrgModel& organ = Organ();
    // Entry g - 1 is group g; the windchest handlers rely on this. Each entry is followed by the
    // names of the shown manuals that have a stop on the group, as in "2. (Great, Swell)", or by
    // "(--)" when no manual has one.
    for (int g = 1; g <= GroupCount(); ++g) {
        wxString entry = wxString::Format("%d.", g);
        int users = 0;
        for (int m = firstManual_; m <= lastManual_; ++m) {
            const auto& stops = organ.Manuals[m].stops;
            const bool uses = std::any_of(stops.begin(), stops.end(), [g](const auto& stop) {
                return stop && stop->WindchestGroup == g;
            });
            // The first user opens the parenthesis and later ones are joined with commas.
            if (uses)
                entry += (users++ == 0 ? " (" : ", ") + organ.Manuals[m].name;
        }
        entry += users == 0 ? wxString(" (--)") : wxString(")");
        windchestChoice_->Append(entry);
    }
    AddToPage(page, windchestChoice_);
    wxBoxSizer* stopsRow = AddRow(page);
    windchestStopsText_ = new wxStaticText(page, wxID_ANY, Counted("%d stops: ", 999));
    stopsRow->Add(windchestStopsText_, 0, wxALIGN_CENTER_VERTICAL);
    windchestStops_ = NewChoice(page, wxID_ANY);
    stopsRow->Add(windchestStops_, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 5);
    windchestEnclosuresText_ = new wxStaticText(page, wxID_ANY, wxString());
    AddToPage(page, windchestEnclosuresText_);
    windchestTremulantsText_ = new wxStaticText(page, wxID_ANY, wxString());
    AddToPage(page, windchestTremulantsText_);
    wxBoxSizer* panRow = AddRow(page);
    panRow->Add(new wxStaticText(page, wxID_ANY, _("Panpot: ")), 0, wxALIGN_CENTER_VERTICAL);
    windchestPan_ = NewSpin(page, IdWindchestPan, 50, 0, 100);
    panRow->Add(windchestPan_, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 5);
    panRow->Add(new wxStaticText(page, wxID_ANY, "%"), 0, wxALIGN_CENTER_VERTICAL);

    windchestChoice_->Bind(wxEVT_CHOICE, &IntonationDlg::OnWindchestChoice, this);
    BindSpin(windchestPan_, &IntonationDlg::OnWindchestPanpot);
    return page;
}

void IntonationDlg::OnWindchestChoice(wxCommandEvent&)
{
    windchestStops_->Clear();
    const int selection = windchestChoice_->GetSelection();
    // Selection i is group i + 1; a selection past GroupCount gives null, just as no selection
    // does.
    OrgWindchest* group = selection == wxNOT_FOUND ? nullptr : Group(selection + 1);
    // Without a group the spare one is not shown: nothing names it.
    windchestPan_->Enable(group != nullptr);
    if (group == nullptr)
        return;
    const int g = selection + 1;
    const OrgModel& organ = Organ();
    int count = 0;
    // Lists every stop of the shown manuals that sits on group g, in manual order.
    for (int m = firstManual_; m <= lastManual_; ++m)
        for (const auto& stop : organ.Manuals[m].stops)
            if (stop && stop->WindchestGroup == g) {
                windchestStops_->Append(stop->GetPlainName());
                ++count;
            }
    if (count > 0)
        windchestStops_->SetSelection(0);
    windchestStopsText_->SetLabel(Counted("%d stops: ", count));
    windchestEnclosuresText_->SetLabel(Counted("%d enclosures", group->NumberOfEnclosures));
    windchestTremulantsText_->SetLabel(Counted("%d tremulants", group->NumberOfTremulants));
    // The stored pan is shown as a percentage through PanToPercent.
    SetSpin(windchestPan_, PanToPercent(group->Panpot.Load()), updating_);
}

void IntonationDlg::OnWindchestPanpot(wxCommandEvent&)
{
    if (updating_)
        return;
    // Only the chosen group; the spare group 0 is never written.
    const int selection = windchestChoice_->GetSelection();
    // Group(selection + 1) never returns entry 0, since that index is outside 1..GroupCount.
    OrgWindchest* group = selection == wxNOT_FOUND ? nullptr : Group(selection + 1);
    if (group == nullptr)
        return;
    // The renderer adds the group's pan to its voices at every block.
    group->Panpot.Store(PercentToPan(std::clamp(windchestPan_->GetValue(), 0, 100)));
}

// ---------------------------------------------------------------------------
// "Enclosures"

wxPanel* IntonationDlg::CreateEnclosuresPage(wxNotebook* parent)
{
    // A read-only page: its only control is the choice, and a selection just shows the enclosure's
    // minimum level.
    wxPanel* page = NewPage(parent);
    enclosureChoice_ = NewChoice(page, IdEnclosureChoice);
    for (int g = 1; g <= GroupCount(); ++g) {
        const OrgWindchest& group = *Group(g);
        // Entries go group by group in the order EnclosureAt walks, so the choice index maps back
        // to its enclosure. An index outside organ.Enclosures, or a null entry there, still gets
        // an entry with an empty name.
        for (int i = 0; i < EntryCount(group.NumberOfEnclosures); ++i) {
            const int index = group.Enclosures[i];
            const auto& enclosures = Organ().Enclosures;
            const wxString name = index >= 0 && static_cast<size_t>(index) < enclosures.size() &&
                                          enclosures[static_cast<size_t>(index)]
                                      ? enclosures[static_cast<size_t>(index)]->name
                                      : wxString();
            enclosureChoice_->Append(name + wxString::Format(Tr(" (windchest #%d)"), g));
        }
    }
    AddToPage(page, enclosureChoice_);
    minimumVolumeText_ = new wxStaticText(page, wxID_ANY, wxString());
    AddToPage(page, minimumVolumeText_);
    enclosureChoice_->Bind(wxEVT_CHOICE, &IntonationDlg::OnEnclosureChoice, this);
    return page;
}

void IntonationDlg::OnEnclosureChoice(wxCommandEvent&)
{
    // %% prints a literal percent sign, as in "Minimum volume: 40%"; without an enclosure the text
    // is emptied.
    const OrgEnclosure* enclosure = EnclosureAt(enclosureChoice_->GetSelection());
    minimumVolumeText_->SetLabel(
        enclosure != nullptr ? Counted("Minimum volume: %d%%", enclosure->minimumLevel.Load())
                             : wxString());
}

// ---------------------------------------------------------------------------
// "Tremulants"

wxPanel* IntonationDlg::CreateTremulantsPage(wxNotebook* parent)
{
    // Each tremulant gets an entry, as on the Enclosures page, in the order TremulantAt walks.
    wxPanel* page = NewPage(parent);
    tremulantChoice_ = NewChoice(page, IdTremulantChoice);
    for (int g = 1; g <= GroupCount(); ++g) {
        const OrgWindchest& group = *Group(g);
        for (int i = 0; i < EntryCount(group.NumberOfTremulants); ++i) {
            const int index = group.Tremulants[i];
            const auto& tremulants = Organ().Tremulants;
            const wxString name = index >= 0 && static_cast<size_t>(index) < tremulants.size() &&
                                          tremulants[static_cast<size_t>(index)]
                                      ? tremulants[static_cast<size_t>(index)]->GetPlainName()
                                      : wxString();
            tremulantChoice_->Append(name + wxString::Format(Tr(" (windchest #%d)"), g));
        }
    }
    AddToPage(page, tremulantChoice_);
    // Two columns: the label, then a row holding the spin and its unit.
    auto* grid = new wxFlexGridSizer(2, 5, 5);
    for (int i = 0; i < TremulantValues; ++i) {
        const SpinRow& row = tremulantRows[i];
        grid->Add(new wxStaticText(page, wxID_ANY, Tr(row.label)), 0,
                  wxALIGN_CENTER_VERTICAL | wxALIGN_RIGHT);
        auto* box = new wxBoxSizer(wxHORIZONTAL);
        // Spin ids run from IdPeriod in tremulantRows order. All five spins share one handler,
        // which rewrites all five values.
        tremulantSpins_[i] = NewSpin(page, IdPeriod + i, row.width, row.minimum, row.maximum);
        box->Add(tremulantSpins_[i], 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 5);
        box->Add(
            new wxStaticText(page, wxID_ANY, row.translateUnit ? Tr(row.unit) : wxString(row.unit)),
            0, wxALIGN_CENTER_VERTICAL | wxLEFT, 5);
        grid->Add(box, 0, wxEXPAND);
        BindSpin(tremulantSpins_[i], &IntonationDlg::OnTremulantValue);
    }
    page->GetSizer()->Add(grid, 0, wxEXPAND);
    tremulantChoice_->Bind(wxEVT_CHOICE, &IntonationDlg::OnTremulantChoice, this);
    return page;
}

void IntonationDlg::OnTremulantChoice(wxCommandEvent&)
{
    // With no tremulant the spins are disabled and keep whatever values they showed last.
    const OrgTremulant* tremulant = TremulantAt(tremulantChoice_->GetSelection());
    for (wxSpinCtrl* spin : tremulantSpins_)
        spin->Enable(tremulant != nullptr);
    if (tremulant == nullptr)
        return;
    // Read in tremulantRows order: period, start, stop, volume depth, pitch depth.
    const int values[TremulantValues] = {tremulant->Period.Load(), tremulant->StartRate.Load(),
                                         tremulant->StopRate.Load(), tremulant->AmpModDepth.Load(),
                                         tremulant->TuneModDepth.Load()};
    for (int i = 0; i < TremulantValues; ++i)
        SetSpin(tremulantSpins_[i], values[i], updating_);
}

void IntonationDlg::OnTremulantValue(wxCommandEvent&)
{
    if (updating_)
        return;
    // Writes all five values from the spins, whichever one changed.
    OrgTremulant* tremulant = TremulantAt(tremulantChoice_->GetSelection());
    if (tremulant == nullptr)
        return;
    int v[TremulantValues];
    // After clamping, the four values narrowed below lie within 0..100, so their int16_t casts
    // keep them. Period can reach 441000 and is stored without narrowing.
    for (int i = 0; i < TremulantValues; ++i)
        v[i] = std::clamp(tremulantSpins_[i]->GetValue(), tremulantRows[i].minimum,
                          tremulantRows[i].maximum);
    // The renderer reads them at every block.
    tremulant->Period.Store(v[0]);
    tremulant->StartRate.Store(static_cast<int16_t>(v[1]));
    tremulant->StopRate.Store(static_cast<int16_t>(v[2]));
    tremulant->AmpModDepth.Store(static_cast<int16_t>(v[3]));
    tremulant->TuneModDepth.Store(static_cast<int16_t>(v[4]));
}

// ---------------------------------------------------------------------------
// "Intonation"

namespace {

// One column of the pipe grid: its header and the range its cell editor accepts. The column order
// (pan percent, volume, pitch, filter) is the order that RowValues returns and ApplyPipeValues
// takes.
struct GridColumn {
    const char* label;
    int minimum, maximum;
};
const GridColumn gridColumns[IntonationDlg::GridColumns] = {
    {"Panpot%\n(mid=50%)", 0, 100},
    {"Volume%\n(base=100%)", 20, 200},
    {"Pitch\n(base=0)", -1200, 1200},
    {"High-freq.filter\n(base=1)", 1, 100},
};

// The spin goes between its label and a percent sign, on a row of its own.
void AddSpinRow(wxPanel* page, const wxString& label, wxSpinCtrl* spin)
{
    wxBoxSizer* row = AddRow(page);
    row->Add(new wxStaticText(page, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
    row->Add(spin, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 5);
    row->Add(new wxStaticText(page, wxID_ANY, "%"), 0, wxALIGN_CENTER_VERTICAL);
}

} // namespace

// The page's spins and choices work like those of the Manuals page. The grid starts with one row,
// and gridRows_ tracks its row count, so FillPipeGrid only appends or deletes the difference.
wxPanel* IntonationDlg::CreateIntonationPage(wxNotebook* parent)
{
    intonationPage_ = NewPage(parent);
    wxPanel* page = intonationPage_;
    wxSizer* sizer = page->GetSizer();
    sizer->Add(new wxStaticText(page, wxID_ANY, _("Manual:")));
    pipeManualChoice_ = NewChoice(page, IdPipeManualChoice);
    for (int m = firstManual_; m <= lastManual_; ++m)
        pipeManualChoice_->Append(Organ().Manuals[m].name);
    AddToPage(page, pipeManualChoice_);
    pipeManualVolume_ = NewSpin(page, IdPipeManualVolume, 50, 20, 200);
    AddSpinRow(page, _("Volume: "), pipeManualVolume_);
    sizer->Add(new wxStaticLine(page, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL,
                                "staticLine"),
               0, wxEXPAND);
    sizer->Add(new wxStaticText(page, wxID_ANY, _("Register:")));
    pipeStopChoice_ = NewChoice(page, IdPipeStopChoice);
    AddToPage(page, pipeStopChoice_);
    pipeStopVolume_ = NewSpin(page, IdPipeStopVolume, 50, 20, 200);
    AddSpinRow(page, _("Volume: "), pipeStopVolume_);
    sizer->Add(new wxStaticLine(page, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL,
                                "staticLine"),
               0, wxEXPAND);
    sizer->Add(new wxStaticText(page, wxID_ANY, _("Pipes:")));

    pipeGrid_ =
        new wxGrid(page, IdPipeGrid, wxDefaultPosition, wxSize(-1, 200), wxWANTS_CHARS, "grid");
    // The grid is created with one row and one column per gridColumns entry.
    pipeGrid_->CreateGrid(1, GridColumns, wxGrid::wxGridSelectCells);
    gridRows_ = 1;
    for (int c = 0; c < GridColumns; ++c)
        pipeGrid_->SetColLabelValue(c, Tr(gridColumns[c].label));
    pipeGrid_->EnableDragGridSize(false);
    pipeGrid_->EnableDragColSize(false);
    pipeGrid_->EnableDragColMove(false);
    pipeGrid_->AutoSizeColumns(true);
    for (int c = 0; c < GridColumns; ++c) {
        // One attribute per column carries that column's MyCellEditor with the column's range.
        // cellEditors_ keeps the editors, so DropHiddenEditorControls can reach them later.
        auto* attr = new wxGridCellAttr();
        attr->SetAlignment(wxALIGN_LEFT, wxALIGN_CENTRE);
        cellEditors_[c] = new MyCellEditor(gridColumns[c].minimum, gridColumns[c].maximum, this);
        attr->SetEditor(cellEditors_[c]);
        pipeGrid_->SetColAttr(c, attr);
    }
    AddToPage(page, pipeGrid_);

    pipeManualChoice_->Bind(wxEVT_CHOICE, &IntonationDlg::OnPipeManualChoice, this);
    pipeStopChoice_->Bind(wxEVT_CHOICE, &IntonationDlg::FillPipeGrid, this);
    BindSpin(pipeManualVolume_, &IntonationDlg::OnPipeManualVolume);
    BindSpin(pipeStopVolume_, &IntonationDlg::OnStopVolume);
    // A cell is applied after the grid has stored its value; the hidden-editor handler applies the
    // row previewed by spinning.
    pipeGrid_->Bind(wxEVT_GRID_CELL_CHANGED, &IntonationDlg::OnGridCellChanged, this);
    pipeGrid_->Bind(wxEVT_GRID_EDITOR_HIDDEN, &IntonationDlg::OnGridEditorHidden, this);
    // Bound on the dialog, so Escape over an open cell editor closes only the editor. OnCharHook
    // skips every other key, which leaves it to the dialog's own handling.
    Bind(wxEVT_CHAR_HOOK, &IntonationDlg::OnCharHook, this);
    return page;
}

void IntonationDlg::OnPipeManualChoice(wxCommandEvent&)
{
    // Refills the stop choice for the chosen manual, then refills the grid; with no manual the
    // grid is disabled through FillPipeGrid.
    const int index = pipeManualChoice_->GetSelection();
    pipeStopChoice_->Clear();
    if (index == wxNOT_FOUND || firstManual_ + index > lastManual_) {
        pipeManualVolume_->Disable();
    } else {
        const OrgManual& manual = Organ().Manuals[firstManual_ + index];
        pipeManualVolume_->Enable();
        SetSpin(pipeManualVolume_, manual.volume, updating_);
        // A null stop gets an empty entry, so entry s stands for manual.stops[s].
        for (const auto& stop : manual.stops)
            pipeStopChoice_->Append(stop ? stop->GetPlainName() : wxString());
        if (!manual.stops.empty())
            pipeStopChoice_->SetSelection(0);
    }
    wxCommandEvent none;
    FillPipeGrid(none);
}

StopVoicing* IntonationDlg::PipeStop() const
{
    // Selection a and s are used as indices into voicings_: manual firstManual_ + a, entry s of
    // its list. Null when either choice is empty or s lies past that manual's voicings.
    const int a = pipeManualChoice_->GetSelection();
    const int s = pipeStopChoice_->GetSelection();
    if (a == wxNOT_FOUND || s == wxNOT_FOUND)
        return nullptr;
    const int m = firstManual_ + a;
    if (m > lastManual_ || static_cast<size_t>(s) >= voicings_[m].size())
        return nullptr;
    return voicings_[m][static_cast<size_t>(s)].get();
}

// Shows the stop's volume and one row per pipe. The stop volume spin and the grid are disabled
// when PipeStop finds no voicing, and the grid keeps the rows it had.
void IntonationDlg::FillPipeGrid(wxCommandEvent&)
{
    StopVoicing* stop = PipeStop();
    pipeStopVolume_->Enable(stop != nullptr);
    pipeGrid_->Enable(stop != nullptr);
    if (stop == nullptr)
        return;
    SetSpin(pipeStopVolume_, stop->StopVolume(), updating_);
    // An open editor belongs to a row of the stop shown before.
    if (pipeGrid_->IsCellEditControlEnabled())
        pipeGrid_->DisableCellEditControl();
    // The row marked by a spin preview belonged to the stop shown before, so it is forgotten;
    // otherwise it would be applied to this stop when the editor closes.
    liveRow_ = -1;

    // Batching redraws the grid once, after all rows are set.
    pipeGrid_->BeginBatch();
    const int rows = stop->PipeCount();
    // Surplus rows are deleted from the top. Every row left is rewritten below, so which rows go
    // does not matter; for example, going from 61 rows to 56 deletes rows 0..4.
    if (rows > gridRows_)
        pipeGrid_->AppendRows(rows - gridRows_);
    else if (rows < gridRows_)
        pipeGrid_->DeleteRows(0, gridRows_ - rows);
    gridRows_ = rows;
    for (int i = 0; i < rows; ++i) {
        const int note = stop->NoteOfPipe(i);
        // For example, pipe note 60 is labelled "060. c1" and note 36 "036. C".
        pipeGrid_->SetRowLabelValue(i, wxString::Format("%03d. ", note) + NoteName(note));
        const PipeVoicing v = stop->Pipe(i);
        // The pan is shown as a percentage and the other values as stored, in gridColumns order.
        const int values[GridColumns] = {PanToPercent(v.pan), v.volume, v.pitch, v.filter};
        for (int c = 0; c < GridColumns; ++c)
            pipeGrid_->SetCellValue(i, c, wxString::Format("%d", values[c]));
    }
    pipeGrid_->EndBatch();
}

void IntonationDlg::OnPipeManualVolume(wxCommandEvent&)
{
    // Mirrors OnManualVolume: it writes through SetManualVolume and then updates the Manuals
    // page's spin when that page shows the same manual.
    if (updating_)
        return;
    const int index = pipeManualChoice_->GetSelection();
    if (index == wxNOT_FOUND)
        return;
    const int volume = pipeManualVolume_->GetValue();
    SetManualVolume(index, volume);
    if (manualChoice_->GetSelection() == index)
        SetSpin(manualVolume_, volume, updating_);
}

void IntonationDlg::OnStopVolume(wxCommandEvent&)
{
    if (updating_)
        return;
    if (StopVoicing* stop = PipeStop())
        stop->SetStopVolume(pipeStopVolume_->GetValue());
}

std::array<int, IntonationDlg::GridColumns> IntonationDlg::RowValues(int row) const
{
    // Reads the row's four cells in column order.
    std::array<int, GridColumns> values{};
    for (int c = 0; c < GridColumns; ++c) {
        long value = 0;
        // A text without a number counts as 0, as the leading digits do.
        const wxString text = pipeGrid_->GetCellValue(row, c).Strip(wxString::both);
        // A whole-number text is read as it is. Otherwise strtol takes the leading number: "12abc"
        // gives 12 and "abc" gives 0.
        if (!text.ToLong(&value))
            value = std::strtol(text.utf8_str(), nullptr, 10);
        values[static_cast<size_t>(c)] = static_cast<int>(value);
    }
    return values;
}

void IntonationDlg::OnGridCellChanged(wxGridEvent& event)
{
    // The event's row is checked against gridRows_ before its cells are read.
    const int row = event.GetRow();
    if (row < 0 || row >= gridRows_)
        return;
    const auto v = RowValues(row);
    // The whole row is applied again, since SetPipe takes all four values at once.
    ApplyPipeValues(row, v[0], v[1], v[2], v[3]);
}

// Bound by MyCellEditor::Create to each editor's spin. Each arrow step is heard at once, while the
// cell still holds its old text.
void IntonationDlg::OnCellEditorSpin(wxSpinEvent& event)
{
    // A spin whose editor is closed edits no cell.
    if (!pipeGrid_->IsCellEditControlShown())
        return;
    const int row = pipeGrid_->GetGridCursorRow();
    const int column = pipeGrid_->GetGridCursorCol();
    if (row < 0 || row >= gridRows_ || column < 0 || column >= GridColumns)
        return;
    auto v = RowValues(row);
    // The spun value replaces only the cursor's column; the other three come from the cells.
    v[static_cast<size_t>(column)] = event.GetPosition();
    // Marks the row so that OnGridEditorHidden applies it from the cells again once the edit ends.
    // If the edit is refused, the row then sounds as its unchanged cells show.
    liveRow_ = row;
    ApplyPipeValues(row, v[0], v[1], v[2], v[3]);
}

void IntonationDlg::OnGridEditorHidden(wxGridEvent& event)
{
    // Skipping lets the grid finish hiding the editor and storing any accepted value.
    event.Skip();
    // Once the grid has taken the value, after this event.
    CallAfter(&IntonationDlg::DropHiddenEditorControls);
    if (liveRow_ < 0)
        return;
    // The cell takes an accepted value only after the editor is hidden;
    // then what the row shows is what it should sound like.
    const int row = liveRow_;
    liveRow_ = -1;
    // Runs after the grid has stored or dropped the value. The row is checked against gridRows_,
    // since the grid may have lost rows to another stop in between.
    CallAfter([this, row] {
        if (row >= gridRows_)
            return;
        const auto v = RowValues(row);
        ApplyPipeValues(row, v[0], v[1], v[2], v[3]);
    });
}

// Runs through CallAfter, after the grid has finished hiding the editor's control.
void IntonationDlg::DropHiddenEditorControls()
{
    // A column's editor control stays a hidden child of the grid's window
    // when its edit ends, and GTK complains about every hidden child each
    // time that window scrolls. The grid makes the control anew at the next
    // edit of its column.
    for (MyCellEditor* editor : cellEditors_)
        if (editor != nullptr && editor->IsCreated() && !editor->GetWindow()->IsShown())
            editor->Destroy();
}

void IntonationDlg::OnCharHook(wxKeyEvent& event)
{
    // Any key other than Escape, or Escape with no editor open, is passed on.
    if (event.GetKeyCode() != WXK_ESCAPE || pipeGrid_ == nullptr ||
        !pipeGrid_->IsCellEditControlShown()) {
        event.Skip();
        return;
    }
    // As the grid abandons an edit: the editor takes the cell's value back,
    // then closes without a change.
    if (wxGridCellEditor* editor = pipeGrid_->GetCellEditor(pipeGrid_->GetGridCursorRow(),
                                                            pipeGrid_->GetGridCursorCol())) {
        // GetCellEditor hands out a reference, which DecRef gives back. The event is not skipped,
        // so the dialog does not receive this Escape.
        editor->Reset();
        editor->DecRef();
    }
    pipeGrid_->DisableCellEditControl();
}

void IntonationDlg::ApplyPipeValues(int pipe, int panPercent, int volume, int pitch, int filter)
{
    // Does nothing without a stop or for a negative pipe index; the other three values are passed
    // on without a range check here.
    StopVoicing* stop = PipeStop();
    if (stop == nullptr || pipe < 0)
        return;
    // The arguments come in grid column order, but PipeVoicing is built as volume, pan, pitch,
    // filter, with the pan converted from its percentage.
    stop->SetPipe(pipe, PipeVoicing{volume, PercentToPan(panPercent), pitch, filter});
}

// The octave (note / 12) picks the case and the digit: octaves 0..3 are upper case, with 3 -
// octave appended below octave 3; later octaves are lower case, with octave - 4 appended from
// octave 5. For example, 0 gives "C3", 36 gives "C", 48 gives "c", 60 gives "c1" and 71 gives
// "h1". A negative note gives an empty name.
wxString IntonationDlg::NoteName(int note)
{
    static const char* const upper[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                          "F#", "G",  "G#", "A",  "A#", "H"};
    static const char* const lower[12] = {"c",  "c#", "d",  "d#", "e",  "f",
                                          "f#", "g",  "g#", "a",  "a#", "h"};
    if (note < 0)
        return wxString();
    const int octave = note / 12;
    const int pitchClass = note % 12;
    wxString name = octave <= 3 ? upper[pitchClass] : lower[pitchClass];
    if (octave < 3)
        name += wxString::Format("%1d", 3 - octave);
    else if (octave >= 5)
        name += wxString::Format("%1d", octave - 4);
    return name;
}

namespace {

#ifdef __WXGTK__
// The toolkit's own calls, looked up in the running program, which links the
// toolkit already, so that no GTK header is needed.
using EntrySetText = void (*)(void* entry, const char* text);
using EditableSetPosition = void (*)(void* editable, int position);
using SpinSetUpdatePolicy = void (*)(void* spin, int policy);
// The policy value passed to the lookup below.
constexpr int UpdateIfValid = 1; // GTK_UPDATE_IF_VALID
#endif

// Makes the spin take a typed text only when it is a number within its
// range; any other text gives way to the value the spin had. Without this
// the toolkit holds a typed number to the range, and 250 became 200.
void RefuseOutOfRangeText(wxSpinCtrl& spin)
{
#ifdef __WXGTK__
    // The symbol is looked up in the running program through dlsym with RTLD_DEFAULT. If it or the
    // spin's native handle is missing, the spin keeps the toolkit's default behaviour.
    const auto setPolicy = reinterpret_cast<SpinSetUpdatePolicy>(
        dlsym(RTLD_DEFAULT, "gtk_spin_button_set_update_policy"));
    if (setPolicy != nullptr && spin.GetHandle() != nullptr)
        setPolicy(spin.GetHandle(), UpdateIfValid);
#else
    (void)spin;
#endif
}

// Puts `text` into the spin's entry as a user types it, the caret behind it:
// the spin's own setters read it as a number and hold it to the range. False
// where the toolkit offers no such entry.
bool TypeIntoSpin(wxSpinCtrl& spin, const char* text)
{
#ifdef __WXGTK__
    // Both calls must be found; if either is missing, the caller falls back to the framework's
    // handling.
    const auto setText = reinterpret_cast<EntrySetText>(dlsym(RTLD_DEFAULT, "gtk_entry_set_text"));
    const auto setPosition =
        reinterpret_cast<EditableSetPosition>(dlsym(RTLD_DEFAULT, "gtk_editable_set_position"));
    if (setText != nullptr && setPosition != nullptr && spin.GetHandle() != nullptr) {
        setText(spin.GetHandle(), text);
        // Position -1 puts the caret after the text, so the next typed digit goes after the first.
        setPosition(spin.GetHandle(), -1);
        return true;
    }
#else
    (void)spin;
    (void)text;
#endif
    return false;
}

} // namespace

// The grid calls Create each time it makes the control for a column. A control made again after
// DropHiddenEditorControls therefore gets the update policy and the spin binding once more.
void MyCellEditor::Create(wxWindow* parent, wxWindowID id, wxEvtHandler* handler)
{
    wxGridCellNumberEditor::Create(parent, id, handler);
    if (wxSpinCtrl* spin = Spin()) {
        RefuseOutOfRangeText(*spin);
        // Arrow steps in a cell editor reach the dialog's live preview.
        spin->Bind(wxEVT_SPINCTRL, &IntonationDlg::OnCellEditorSpin, owner_);
    }
}

void MyCellEditor::StartingKey(wxKeyEvent& event)
{
    // The framework's editor would set the first digit as the spin's value,
    // which the range clamps before the next digit comes: the 5 of 50 became
    // the minimum 20, and the 0 then made 200.
    const int key = event.GetKeyCode();
    // Only ASCII digits and signs are put in as text: for example, "5" then "0" become "50" with
    // no clamp in between. Any other key, no spin, or a toolkit without the entry calls go to the
    // framework's editor.
    wxSpinCtrl* spin = Spin();
    const char typed[2] = {static_cast<char>(key), '\0'};
    if (spin == nullptr || key >= 128 || !(wxIsdigit(key) || key == '-' || key == '+') ||
        !TypeIntoSpin(*spin, typed))
        wxGridCellNumberEditor::StartingKey(event);
}

// Reads the raw text rather than the spin's value, so a non-numeric or out-of-range entry is
// refused with a bell instead of being clamped. Returning false leaves the cell's old value, and
// the grid raises no cell-changed event.
bool MyCellEditor::EndEdit(int, int, const wxGrid*, const wxString& oldValue, wxString* newValue)
{
    wxSpinCtrl* spin = Spin();
    if (spin == nullptr)
        return false;
    const wxString text = spin->GetTextValue().Strip(wxString::both);
    long value = 0;
    if (!text.ToLong(&value) || value < min_ || value > max_) {
        wxBell();
        return false;
    }
    // Normalises the number: " 050" is stored as "50". A result equal to the old value counts as
    // no change.
    const wxString stored = wxString::Format("%ld", value);
    if (stored == oldValue)
        return false;
    // Kept for ApplyEdit, which the grid calls after EndEdit returns true.
    accepted_ = stored;
    if (newValue != nullptr)
        *newValue = stored;
    return true;
}

void MyCellEditor::ApplyEdit(int row, int col, wxGrid* grid)
{
    grid->GetTable()->SetValue(row, col, accepted_);
}

// Null while the editor has no control or when its control is not a spin.
wxSpinCtrl* MyCellEditor::Spin() const
{
    return dynamic_cast<wxSpinCtrl*>(GetWindow());
}

// ---------------------------------------------------------------------------

int RunIntonationDialog(wxWindow* parent, const std::function<void()>& onOk)
{
    // Without a loaded organ nothing is shown and the call answers as a Cancel.
    if (theOrganModel == nullptr)
        return wxID_CANCEL;
    IntonationDlg dialog(parent);
    const int answer = dialog.ShowModal();
    // onOk runs before the dialog object is destroyed, so it runs before the destructor clears the
    // tuning system and refreshes the couplers.
    if (answer == wxID_OK && onOk)
        onOk();
    return answer;
}
