/*
 * Edits the per-pipe overrides of a stop for one or several selected pipes at once. The
 * constructor compares each selected pipe's eight values with the first pipe's and sets `apply_`
 * for each field on which all of them agree. Those fields open filled in; the others open blank
 * inside a dark frame. `OnChange` turns a differing field on at its first user edit and clears its
 * frame. `OnOK` runs `ChecksPass` and then `Write`, which stores only the fields whose `apply_` is
 * set into every selected pipe. `building_` keeps `OnChange` quiet while the constructor fills the
 * controls.
 */
#include "editor_dialogs/PipeSettingsDlg.h"

#include "editor_dialogs/OptionalSpin.h"
#include "foundation/MidiCriticalSection.h"
#include "foundation/OrgPrompt.h"
#include "foundation/OrgUtil.h"
#include "model/OrgStopCommon.h"

#include <wx/button.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

// One pipe's eight values, in the order of the dialog's fields.
struct PipeValues {
    std::array<wxString, 4> files; // main, long, middle, short release
    std::array<int, 4> numbers{};  // middle and short limit, amplitude, cents
};

// Copies pipe `k`'s values out of the stop's parallel per-pipe arrays. `k` must be below
// `PipesInTables()`, which the constructor makes sure of before calling it.
PipeValues ReadPipe(const OrgStopCommon& stop, size_t k)
{
    PipeValues v;
    v.files = {stop.Pipe[k], stop.LongRelFile[k], stop.MidRelFile[k], stop.ShortRelFile[k]};
    v.numbers = {stop.PipeMidRelLimit[k], stop.PipeShortRelLimit[k], stop.PipeAmpli[k],
                 stop.LoadCent[k]};
    return v;
}

// The ranges of the four spins.
constexpr int SpinLow[4] = {0, 0, 0, -1200};
// Indexed like `spins_`: middle limit, short limit, amplitude, cents.
constexpr int SpinHigh[4] = {10000, 10000, 1000, 1200};

// A pipe's own long release "." switches its long release off; it names no file.
const wxString LongReleaseOff = ".";

} // namespace

wxIMPLEMENT_DYNAMIC_CLASS(DE_Pipmod, wxDialog);

// clang-format off
wxBEGIN_EVENT_TABLE(DE_Pipmod, wxDialog)
    EVT_TEXT(DE_Pipmod::ID_Main, DE_Pipmod::OnChange)
    EVT_TEXT(DE_Pipmod::ID_Long, DE_Pipmod::OnChange)
    EVT_TEXT(DE_Pipmod::ID_Mid, DE_Pipmod::OnChange)
    EVT_TEXT(DE_Pipmod::ID_Short, DE_Pipmod::OnChange)
    EVT_TEXT(DE_Pipmod::ID_MidLimit, DE_Pipmod::OnChange)
    EVT_TEXT(DE_Pipmod::ID_ShortLimit, DE_Pipmod::OnChange)
    EVT_TEXT(DE_Pipmod::ID_Amplitude, DE_Pipmod::OnChange)
    EVT_TEXT(DE_Pipmod::ID_Cent, DE_Pipmod::OnChange)
    EVT_COMMAND(DE_Pipmod::ID_MidLimit, wxEVT_SPINCTRL, DE_Pipmod::OnChange)
    EVT_COMMAND(DE_Pipmod::ID_ShortLimit, wxEVT_SPINCTRL, DE_Pipmod::OnChange)
    EVT_COMMAND(DE_Pipmod::ID_Amplitude, wxEVT_SPINCTRL, DE_Pipmod::OnChange)
    EVT_COMMAND(DE_Pipmod::ID_Cent, wxEVT_SPINCTRL, DE_Pipmod::OnChange)
    EVT_BUTTON(DE_Pipmod::ID_BrowseMain, DE_Pipmod::OnBrowse)
    EVT_BUTTON(DE_Pipmod::ID_BrowseLong, DE_Pipmod::OnBrowse)
    EVT_BUTTON(DE_Pipmod::ID_BrowseMid, DE_Pipmod::OnBrowse)
    EVT_BUTTON(DE_Pipmod::ID_BrowseShort, DE_Pipmod::OnBrowse)
    EVT_BUTTON(wxID_OK, DE_Pipmod::OnOK)
wxEND_EVENT_TABLE()
    // clang-format on

    const wxColour& DE_Pipmod::DifferingColour()
{
    // A function-local static, so the returned reference stays valid and a single colour is shared
    // by every dialog.
    static const wxColour dark(64, 64, 64);
    return dark;
}

DE_Pipmod::DE_Pipmod(wxWindow* parent, OrgStopCommon& stop, const std::vector<int>& pipes,
                     const wxString& folder)
    : wxDialog(parent, wxID_ANY, _("Settings of an individual pipe")), stop_(&stop), folder_(folder)
{
    // Any text or spin event raised while controls are created and filled is ignored by `OnChange`
    // until this flag is cleared at the end of the constructor.
    building_ = true;
    const int count = stop.PipesInTables();
    // Negative or too-large pipe numbers are dropped. Duplicates are kept and are simply written
    // twice.
    for (int p : pipes)
        if (p >= 0 && p < count)
            pipes_.push_back(static_cast<size_t>(p));

    PipeValues first;
    // Every field starts as applied and stays so only if each pipe matches the first. For example,
    // amplitudes 100 and 120 clear `apply_[Amplitude]`, so that spin opens blank. With no valid
    // pipes, every field stays applied and shows default values: empty names and zeros.
    apply_.fill(true);
    if (!pipes_.empty()) {
        first = ReadPipe(stop, pipes_.front());
        for (size_t k : pipes_) {
            const PipeValues v = ReadPipe(stop, k);
            for (size_t f = 0; f < 4; ++f) {
                // Names compare exactly: another case may be another file.
                apply_[f] = apply_[f] && v.files[f] == first.files[f];
                // `numbers[f]` belongs to field `MidLimit + f`, because the enum lists the four
                // numeric fields right after the four files.
                apply_[MidLimit + f] = apply_[MidLimit + f] && v.numbers[f] == first.numbers[f];
            }
        }
    }
    // Keeps the opening agreement, since `apply_` changes as the user edits. `StoredName` needs to
    // know which names were common to all pipes.
    uniform_ = apply_;
    firstFiles_ = first.files;

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY,
                              _("Set parameters only if global stop settings are not "
                                "suitable.\nLeave file names empty and limits at 0 to use the "
                                "globals settings.")),
             0, wxEXPAND | wxALL, 5);

    // Three columns: the caption, the framed control, and either a browse button or a spacer.
    auto* grid = new wxFlexGridSizer(3, 5, 5);
    grid->AddGrowableCol(1);
    const auto label = [&](const wxString& text) {
        grid->Add(new wxStaticText(this, wxID_ANY, text), 0,
                  wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxALL, 5);
    };
    // Relies on `Main`..`Short` being 0..3 and on consecutive ids, so that box `field` gets id
    // `ID_Main + field` and its button `ID_BrowseMain + field`.
    const auto fileRow = [&](Field field, const wxString& caption) {
        label(caption);
        auto* panel = new wxPanel(this);
        // The box is a child of the marker panel, so the panel's background shows as a frame in
        // `PlaceInMarkerPanel`'s margin.
        files_[field] = new wxTextCtrl(panel, ID_Main + field, wxEmptyString, wxDefaultPosition,
                                       wxSize(300, -1));
        PlaceInMarkerPanel(panel, files_[field]);
        markers_[field] = panel;
        grid->Add(panel, 1, wxEXPAND);
        grid->Add(new wxButton(this, ID_BrowseMain + field, "...", wxDefaultPosition, wxDefaultSize,
                               wxBU_EXACTFIT),
                  0, wxALIGN_CENTER_VERTICAL);
    };
    // `s` indexes `spins_`, `SpinLow` and `SpinHigh`. Each spin starts at the first pipe's number
    // and is blanked later if the pipes differ.
    const auto spinRow = [&](Field field, int id, const wxString& caption, bool msec) {
        label(caption);
        const size_t s = field - MidLimit;
        auto* panel = new wxPanel(this);
        spins_[s] = new OptionalSpin(panel, id, SpinLow[s], SpinHigh[s], first.numbers[s]);
        PlaceInMarkerPanel(panel, spins_[s]);
        markers_[field] = panel;
        if (msec) {
            auto* row = new wxBoxSizer(wxHORIZONTAL);
            row->Add(panel, 0, wxALIGN_CENTER_VERTICAL);
            row->Add(new wxStaticText(this, wxID_ANY, _("msec")), 0,
                     wxALIGN_CENTER_VERTICAL | wxLEFT, 5);
            grid->Add(row, 0, wxALIGN_CENTER_VERTICAL);
        } else {
            grid->Add(panel, 0, wxALIGN_CENTER_VERTICAL);
        }
        // Fills the third column so the next row starts at the left again.
        grid->AddSpacer(0);
    };
    // The grid fills row by row, so this call order puts each limit directly under the release
    // file it bounds.
    fileRow(Main, _("Main pipe file:"));
    fileRow(Long, _("Long release file:"));
    spinRow(MidLimit, ID_MidLimit, _("limit:"), true);
    fileRow(Mid, _("Middle release file:"));
    spinRow(ShortLimit, ID_ShortLimit, _("limit:"), true);
    fileRow(Short, _("Short release file:"));
    spinRow(Amplitude, ID_Amplitude, _("Amplitude (0..1000%):"), false);
    spinRow(Cent, ID_Cent, _("Cent (-1200..+1200):"), false);
    top->Add(grid, 0, wxEXPAND | wxALL, 5);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 5);

    // Differing file boxes are left empty. `ChangeValue` sends no text event, so it does not mark
    // the field as edited.
    for (size_t f = 0; f < 4; ++f) {
        if (apply_[f])
            files_[f]->ChangeValue(first.files[f]);
        if (!apply_[MidLimit + f])
            spins_[f]->SetBlank();
    }

    SetSizerAndFit(top);
    Centre();
    // Colours are set once the layout exists: the dialog's own background for agreeing fields, the
    // dark colour for differing ones.
    for (size_t f = 0; f < FieldCount; ++f)
        markers_[f]->SetBackgroundColour(apply_[f] ? GetBackgroundColour() : DifferingColour());
    building_ = false;
}

DE_Pipmod::~DE_Pipmod() = default;

wxPanel* DE_Pipmod::MarkerOf(int id) const
{
    // Null for ids that frame no field, such as the browse buttons.
    const int field = FieldOf(id);
    return field < 0 ? nullptr : markers_[static_cast<size_t>(field)];
}

void DE_Pipmod::PlaceInMarkerPanel(wxPanel* panel, wxWindow* control)
{
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(control, 1, wxALL, 2);
    panel->SetSizer(sizer);
}

int DE_Pipmod::FieldOf(int id)
{
    // The four file ids are consecutive, so they map by offset. The spin ids are not (the browse
    // ids lie between them), so each is listed on its own. Unknown ids give -1.
    switch (id) {
    case ID_Main:
    case ID_Long:
    case ID_Mid:
    case ID_Short:
        return Main + (id - ID_Main);
    case ID_MidLimit:
        return MidLimit;
    case ID_ShortLimit:
        return ShortLimit;
    case ID_Amplitude:
        return Amplitude;
    case ID_Cent:
        return Cent;
    default:
        return -1;
    }
}

void DE_Pipmod::OnChange(wxCommandEvent& event)
{
    if (building_)
        return;
    const int field = FieldOf(event.GetId());
    // Only the first user edit of a differing field matters. Agreeing or already-applied fields
    // need nothing more.
    if (field < 0 || apply_[static_cast<size_t>(field)])
        return;
    // The text of a blank spin emptied by the program is no change.
    if (field >= MidLimit && spins_[static_cast<size_t>(field - MidLimit)]->IsBlank())
        return;
    // From now on `Write` copies this control's value into every selected pipe.
    apply_[static_cast<size_t>(field)] = true;
    wxPanel* marker = markers_[static_cast<size_t>(field)];
    marker->SetBackgroundColour(GetBackgroundColour());
    marker->Refresh();
}

wxString DE_Pipmod::AbsoluteName(Field field) const
{
    wxString found;
    // The box text is resolved through `ResolveOrganPath` against the disposition folder, then
    // made absolute against that same folder with "." and ".." collapsed.
    ResolveOrganPath(files_[field]->GetValue(), folder_, found);
    wxFileName name(found);
    name.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE, folder_);
    return name.GetFullPath();
}

wxString DE_Pipmod::StoredName(Field field) const
{
    const wxString text = files_[field]->GetValue();
    // An empty box and the long-release "." marker are stored exactly as typed.
    if (text.empty() || (field == Long && text == LongReleaseOff))
        return text;
    // A name every pipe held already stays as it was written.
    if (uniform_[field] && text == firstFiles_[field])
        return text;
    // Any other name, such as a newly browsed absolute path, is stored relative to the disposition
    // folder.
    return OrganRelativePath(AbsoluteName(field), folder_);
}

void DE_Pipmod::OnBrowse(wxCommandEvent& event)
{
    // Each browse id sits at the same offset from `ID_BrowseMain` as its box sits from `Main`. Ids
    // outside 0..3 are ignored.
    const int index = event.GetId() - ID_BrowseMain;
    if (index < 0 || index > Short)
        return;
    const auto field = static_cast<Field>(index);
    wxString start;
    wxString proposed;
    // The start folder is taken from the box's current file. When the box is empty, the first
    // pipe's main file is used instead.
    if (!files_[field]->GetValue().empty()) {
        const wxFileName name(AbsoluteName(field));
        start = name.GetPath();
        proposed = name.GetFullName();
    } else if (!pipes_.empty()) {
        // The folder of the first pipe's main file, where its other files
        // usually lie.
        wxString found;
        ResolveOrganPath(stop_->Pipe[pipes_.front()], folder_, found);
        start = wxFileName(found).GetPath();
    }
    const wxString chosen = GetPrompt().ChooseOpenFile(
        _("Select a file"), _("Pipe files (*.WAV)|*.wav|All files (*.*)|*.*"), start, this,
        proposed);
    files_[field]->SetFocus();
    // Cancelling leaves the box as it was. `SetValue`, unlike `ChangeValue`, sends a text event,
    // so a differing field is marked as applied.
    if (!chosen.empty())
        files_[field]->SetValue(chosen);
}

bool DE_Pipmod::Refuse(const wxString& text, const wxString& caption, wxWindow* focus)
{
    // Returns false so that checks can end with `return Refuse(...)`. Focus moves to the control
    // to correct.
    GetPrompt().ShowMessage(text, caption, wxOK | wxCENTRE, this);
    focus->SetFocus();
    return false;
}

bool DE_Pipmod::ChecksPass()
{
    const wxString missing[4] = {_("Main file not exists?!"), _("Long release file not exists?!"),
                                 _("Middle release file not exists?!"),
                                 _("Short release file not exists?!")};
    // Every non-empty file box except the long-release "." marker must name an existing file once
    // resolved.
    for (size_t f = Main; f <= Short; ++f) {
        const wxString text = files_[f]->GetValue();
        if (text.empty() || (f == Long && text == LongReleaseOff))
            continue;
        if (!wxFileName::FileExists(AbsoluteName(static_cast<Field>(f))))
            return Refuse(missing[f], _("File error"), files_[f]);
    }
    const bool midFile = !files_[Mid]->GetValue().empty();
    const bool shortFile = !files_[Short]->GetValue().empty();
    const wxString noLimit = _("No limit set");
    // When the middle limit is applied, zero here and not positive on the stop, neither a middle
    // nor a short release file is accepted. An untouched differing limit skips this check.
    if (apply_[MidLimit] && spins_[0]->GetNumber() == 0 && stop_->MidRelLimit <= 0) {
        if (midFile)
            return Refuse(_("Use middle release file only if local or global limit is set!"),
                          noLimit, spins_[0]);
        if (shortFile)
            return Refuse(_("Use short release file only if local or global limit is set!"),
                          noLimit, spins_[1]);
    }
    // A short release file also needs a short limit, either local or on the stop.
    if (apply_[ShortLimit] && spins_[1]->GetNumber() == 0 && stop_->ShortRelLimit <= 0 && shortFile)
        return Refuse(_("Use short release file only if local or global limit is set!"), noLimit,
                      spins_[1]);
    return true;
}

void DE_Pipmod::Write()
{
    OrgStopCommon& stop = *stop_;
    std::array<wxString, 4> names;
    // Names are computed once, not per pipe. A changed name typed for several pipes is stored the
    // same way for all of them.
    for (size_t f = Main; f <= Short; ++f)
        names[f] = StoredName(static_cast<Field>(f));
    for (size_t k : pipes_) {
        // An empty main box keeps each pipe's file: a pipe always has one.
        if (apply_[Main] && !names[Main].empty())
            stop.Pipe[k] = names[Main];
        if (apply_[Long])
            stop.LongRelFile[k] = names[Long];
        if (apply_[Mid])
            stop.MidRelFile[k] = names[Mid];
        if (apply_[Short])
            stop.ShortRelFile[k] = names[Short];
    }
    // The spin ranges (at most 10000 in size) fit into `int16_t`.
    std::array<int16_t, 4> numbers{};
    for (size_t s = 0; s < 4; ++s)
        numbers[s] = static_cast<int16_t>(spins_[s]->GetNumber());
    // The amplitude is read when a key starts the pipe.
    MidiLock lock;
    // The lock is held until `Write` returns, so the four numeric writes happen under it; the file
    // names were written before it was taken.
    for (size_t k : pipes_) {
        if (apply_[MidLimit])
            stop.PipeMidRelLimit[k] = numbers[0];
        if (apply_[ShortLimit])
            stop.PipeShortRelLimit[k] = numbers[1];
        if (apply_[Amplitude])
            stop.PipeAmpli[k] = numbers[2];
        if (apply_[Cent])
            stop.LoadCent[k] = numbers[3];
    }
}

void DE_Pipmod::OnOK(wxCommandEvent& event)
{
    // A failed check returns without `Skip`, so the dialog stays open. `Skip` lets the default OK
    // handling close it with `wxID_OK`.
    if (!ChecksPass())
        return;
    Write();
    event.Skip();
}
