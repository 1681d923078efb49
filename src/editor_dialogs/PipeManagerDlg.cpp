/*
 * A modal window for managing the pipes of one stop. The constructor builds the pipe list, the
 * release-folder grid, the amplitude and pitch spins and the bottom buttons, then fills one list
 * row per logical pipe through UpdateRow. Each handler delegates the stop's data work to a helper
 * such as MovePipes, AddPipeFiles, DeletePipes or RebuildPipes, which calls back with the rows to
 * refresh. Most handlers that change pipes first ask ConfirmPipesFileDeletion and give up when it
 * is declined. Every change sets `changed`, which OpenPipeManager reads after ShowModal to rebuild
 * the editor's tree; the destructor prepares the samples anew when the load-time pitch moved.
 */
#include "editor_dialogs/PipeManagerDlg.h"

#include "console/ListColumns.h"
#include "editor/DispoEd.h"
#include "editor/DispoEdRules.h"
#include "editor/DispoEdTables.h"
#include "editor_dialogs/PipeSettingsDlg.h"
#include "editor_dialogs/RefChooserDlg.h"
#include "files/OrgFile.h"
#include "files/PipeAdditions.h"
#include "files/PipeModify.h"
#include "files/PipeOperations.h"
#include "foundation/OrgPrompt.h"
#include "intonation/ADSRDlg.h"
#include "model/OrgStop.h"
#include "sound/PipeFiles.h"

#include <wx/button.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/progdlg.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

wxIMPLEMENT_CLASS(DE_Piped, wxDialog);

namespace {

// The loaded organ's disposition path, or an empty string when no organ is loaded.
wxString DispositionPath()
{
    OrgFile* organ = theOrgan;
    return organ != nullptr ? organ->DispositionPath : wxString();
}

// `path` relative to the disposition's folder, with "/" between names.
wxString RelativeToDisposition(const wxString& path)
{
    // An empty path comes back unchanged, so an unset file shows as an empty cell.
    if (path.empty())
        return path;
    wxFileName name(path);
    // Without an organ the folder is empty and the path keeps its own form. Example: with
    // disposition "/org/a.disp" the folder is "/org", and "/org/pipes/c.wav" becomes
    // "pipes/c.wav".
    const wxString folder = wxFileName(DispositionPath()).GetPath();
    if (!folder.empty())
        name.MakeRelativeTo(folder);
    return name.GetFullPath(wxPATH_UNIX);
}

// What a release cell shows: the pipe's own file as named, "." for a stop
// without long releases, the stop folder's file when it is there, and a
// warning when it is not.
wxString ReleaseCell(bool own, const wxString& path, const wxString& folder, bool longRelease,
                     bool tail)
{
    // Only the long column passes longRelease true. Example: an own file with tail set and an
    // empty path shows "."; an own file "/org/rel/c.wav" shows "rel/c.wav".
    if (own)
        return tail && path.empty() ? wxString(".") : RelativeToDisposition(path);
    // A long folder of "." counts as the stop having no separate long releases.
    if (longRelease && folder == ".")
        return ".";
    // With folder "rel" and an existing file this shows "./rel/."; an empty path or a missing file
    // falls through to the warning.
    if (!path.empty() && wxFileName::FileExists(path))
        return "./" + folder + "/.";
    return _("!NOT FOUND!");
}

// A spin control that accepts arrow keys, limited to min..max and starting at value.
wxSpinCtrl* MakeSpin(wxWindow* parent, int id, int min, int max, int value)
{
    return new wxSpinCtrl(parent, id, wxString(), wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS,
                          min, max, value);
}

wxButton* NarrowButton(wxWindow* parent, int id)
{
    // Exact fit keeps the "..." button narrow in the grid's third column.
    return new wxButton(parent, id, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
}

wxStaticText* FolderText(wxWindow* parent, int id, const wxString& text)
{
    // wxST_NO_AUTORESIZE keeps the field from resizing when OnReleaseDirectory sets a new folder
    // label.
    return new wxStaticText(parent, id, text, wxDefaultPosition, wxDefaultSize,
                            wxSUNKEN_BORDER | wxST_NO_AUTORESIZE);
}

} // namespace

// stopRecord is dereferenced at once, so the stop must exist; OpenPipeManager checks this before
// it builds the dialog.
DE_Piped::DE_Piped(wxWindow* parent, int manual_, int stop_)
    : wxDialog(parent, wxID_ANY, wxString()), manual(manual_), stop(stop_),
      stopRecord(PipeManagerStop(manual_, stop_))
{
    OrgStop& s = *stopRecord;
    SetTitle(_("Managing pipes of stop: ") + s.GetPlainName());
    // Kept so the destructor can tell whether the load-time pitch changed while the window was
    // open.
    initialLoadCent = s.StopLoadCent;

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY, _("&List of pipes:")), 0, wxALL, 5);
    list = new wxListView(this, ID_List, wxDefaultPosition, wxSize(-1, ListHeight),
                          wxLC_REPORT | wxLC_HRULES | wxLC_VRULES);
    top->Add(list, 0, wxEXPAND | wxLEFT | wxRIGHT, 5);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    const std::pair<int, wxString> pipeButtons[] = {
        {ID_Add, _("&Add")},       {ID_AddRef, _("+&Ref")}, {ID_Modify, _("&Modify")},
        {ID_Delete, _("&Delete")}, {ID_Up, _("&Up")},       {ID_Down, _("Do&wn")},
    };
    for (const auto& [id, label] : pipeButtons)
        buttons->Add(new wxButton(this, id, label), 0, wxALL, 5);
    top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL);
    top->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, 5);

    top->Add(new wxStaticText(this, wxID_ANY, _("Release directories:")), 0, wxALL, 5);
    // The grid has three columns (label, folder field, button), and only the folder column grows.
    // limitRow fills a whole grid row with a spacer, the limit and a spacer, so each limit sits
    // under the folder column between two folder rows: Long, mid limit, Mid, short limit, Short.
    auto* folders = new wxFlexGridSizer(3, 5, 5);
    folders->AddGrowableCol(1);
    auto limitRow = [&](int id, int value) -> wxSpinCtrl* {
        folders->AddSpacer(0);
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(new wxStaticText(this, wxID_ANY, _("limit:")), 0,
                 wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
        wxSpinCtrl* spin = MakeSpin(this, id, 0, 10000, value);
        row->Add(spin, 0, wxRIGHT, 5);
        row->Add(new wxStaticText(this, wxID_ANY, _("msec")), 0, wxALIGN_CENTER_VERTICAL);
        folders->Add(row);
        folders->AddSpacer(0);
        return spin;
    };
    auto folderRow = [&](const wxString& label, int textId, const wxString& folder, int buttonId) {
        folders->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        folders->Add(FolderText(this, textId, folder), 0, wxEXPAND);
        folders->Add(NarrowButton(this, buttonId));
    };
    folderRow(_("Long:"), ID_LongDir, s.LongRelDir, ID_LongDirButton);
    midLimit = limitRow(ID_MidLimit, s.MidRelLimit);
    folderRow(_("Mid:"), ID_MidDir, s.MidRelDir, ID_MidDirButton);
    shortLimit = limitRow(ID_ShortLimit, s.ShortRelLimit);
    folderRow(_("Short:"), ID_ShortDir, s.ShortRelDir, ID_ShortDirButton);
    top->Add(folders, 0, wxEXPAND | wxLEFT | wxRIGHT, 5);
    top->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, 5);

    auto* values = new wxFlexGridSizer(2, 5, 5);
    values->Add(new wxStaticText(this, wxID_ANY, _("Amplitude (0%..1000%):")), 0,
                wxALIGN_CENTER_VERTICAL);
    amplitude = MakeSpin(this, ID_Amplitude, 0, 1000, s.AmplitudeLevel);
    values->Add(amplitude);
    values->Add(new wxStaticText(this, wxID_ANY, _("Pitch cent (-1200..+1200):")), 0,
                wxALIGN_CENTER_VERTICAL);
    auto* pitchRow = new wxBoxSizer(wxHORIZONTAL);
    pitchCent = MakeSpin(this, ID_PitchCent, -1200, 1200, s.StopLoadCent);
    pitchRow->Add(pitchCent, 0, wxRIGHT, 5);
    pitchRow->Add(new wxStaticText(this, wxID_ANY, _("(load time parameter)")), 0,
                  wxALIGN_CENTER_VERTICAL);
    values->Add(pitchRow);
    values->AddSpacer(0);
    values->Add(new wxButton(this, ID_Envelopes, _("Envelopes...")));
    top->Add(values, 0, wxLEFT | wxRIGHT, 5);
    top->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, 5);

    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    bottom->Add(new wxButton(this, ID_Export, _("E&xport")), 0, wxALL, 5);
    bottom->Add(new wxButton(this, ID_Import, _("&Import")), 0, wxALL, 5);
    bottom->AddStretchSpacer();
    bottom->Add(new wxButton(this, ID_Close, _("&Close")), 0, wxALL, 5);
    top->Add(bottom, 0, wxEXPAND);

    // UpdateRow fills these by index: 1 pipe, 2 long release, 3 mid limit, 4 mid release, 5 short
    // limit, 6 short release.
    const std::pair<wxString, int> columns[] = {
        {"#", 30},
        {_("pipe"), 150},
        {_("long rel."), 150},
        {_("msec"), 50},
        {_("mid rel."), 150},
        {_("msec"), 50},
        {_("short rel."), 150},
    };
    for (const auto& [heading, width] : columns)
        list->AppendColumn(heading, wxLIST_FORMAT_LEFT, width);
    // The rows are filled before SetSizerAndFit, so the fitted size accounts for them.
    for (int row = 0; row < s.NumberOfLogicalPipes; ++row)
        UpdateRow(row);

    SetSizerAndFit(top);
    KeepListColumnsFitted(*list);
    Centre(wxBOTH);
}

DE_Piped::~DE_Piped()
{
    // The pitch applies when samples are loaded, so the pipes are reloaded once, when the window
    // goes, rather than at each spin step.
    if (stopRecord != nullptr && stopRecord->StopLoadCent != initialLoadCent)
        ReloadAllPipes(*stopRecord);
}

void DE_Piped::UpdateRow(int row)
{
    const OrgStop& s = *stopRecord;
    // Rows outside the stop's pipe count are ignored.
    if (row < 0 || row >= s.NumberOfLogicalPipes)
        return;
    // A row missing from the list is inserted with a 1-based label; row 0 shows "1.".
    if (row >= list->GetItemCount())
        list->InsertItem(row, wxString::Format(_("%d."), row + 1));
    // Only one fit is queued per burst of updates. CallAfter runs it after the current handler
    // returns, and clearing the flag there lets the next handler queue again.
    if (!columnsFitQueued_) {
        columnsFitQueued_ = true;
        CallAfter([this] {
            columnsFitQueued_ = false;
            FitListColumns(*list);
        });
    }
    PipeFiles files;
    files.Resolve(s, row, DispositionPath());
    // References are shown as stored; files are shown relative to the disposition.
    list->SetItem(row, 1,
                  files.isReference ? files.mainPath : RelativeToDisposition(files.mainPath));
    // The release cells are cleared first, so a row that lost its releases shows nothing stale.
    for (int column = 2; column <= 6; ++column)
        list->SetItem(row, column, wxString());
    // `resolved` counts the files found: above 1 adds the long release, above 2 the mid, above 3
    // the short. Example: with 3, the long and mid cells are filled and the short ones stay blank.
    if (files.isReference || files.resolved <= 1)
        return;
    list->SetItem(
        row, 2,
        ReleaseCell(files.ownLongFile, files.longPath, s.LongRelDir, true, files.tailRelease));
    // A limit of 0 leaves the msec cell empty; "%5d" pads the value to five characters.
    if (files.midLimit != 0)
        list->SetItem(row, 3, wxString::Format("%5d", files.midLimit));
    if (files.resolved > 2) {
        list->SetItem(row, 4,
                      ReleaseCell(files.ownMidFile, files.midPath, s.MidRelDir, false, false));
        if (files.shortLimit != 0)
            list->SetItem(row, 5, wxString::Format("%5d", files.shortLimit));
    }
    if (files.resolved > 3)
        list->SetItem(
            row, 6, ReleaseCell(files.ownShortFile, files.shortPath, s.ShortRelDir, false, false));
}

void DE_Piped::OnMovePipes(wxCommandEvent& event)
{
    // The selection is taken per row before the move, and the list is reselected from `selected`
    // afterwards.
    const int n = list->GetItemCount();
    std::vector<bool> selected(static_cast<size_t>(n));
    for (int row = 0; row < n; ++row)
        selected[static_cast<size_t>(row)] = list->IsSelected(row);
    bool moved = false;
    // Up moves by -1 and Down by +1. Each swap reported as (p, q) refreshes both rows.
    const bool completed = MovePipes(
        manual, stop, selected, event.GetId() == ID_Up ? -1 : 1,
        [this] { return ConfirmPipesFileDeletion(this); },
        [this, &moved](int p, int q) {
            moved = true;
            UpdateRow(p);
            UpdateRow(q);
        });
    for (int row = 0; row < n; ++row)
        list->Select(row, selected[static_cast<size_t>(row)]);
    // A pass stopped by a declined question still changed what it moved.
    if (completed || moved)
        changed = true;
}

void DE_Piped::OnReleaseLimitSpin(wxSpinEvent&)
{
    // Either spin writes both limits. Every row is refreshed because the limits show in each row's
    // msec cells.
    changed = true;
    SetStopReleaseLimits(*stopRecord, midLimit->GetValue(), shortLimit->GetValue(),
                         DispositionPath());
    for (int row = 0; row < stopRecord->NumberOfLogicalPipes; ++row)
        UpdateRow(row);
}

void DE_Piped::OnLoadParamSpin(wxSpinEvent&)
{
    // Putting the stored values back after a declined question reports a
    // change as well; with nothing different from the stop there is nothing
    // to ask about.
    if (amplitude->GetValue() == stopRecord->AmplitudeLevel &&
        pitchCent->GetValue() == stopRecord->StopLoadCent)
        return;
    changed = true;
    // When the question is declined, the spins are set back to the stop's stored values.
    if (ConfirmPipesFileDeletion(this)) {
        SetStopLoadValues(*stopRecord, amplitude->GetValue(), pitchCent->GetValue());
    } else {
        amplitude->SetValue(stopRecord->AmplitudeLevel);
        pitchCent->SetValue(stopRecord->StopLoadCent);
    }
}

void DE_Piped::OnExport(wxCommandEvent&)
{
    wxString path = GetPrompt().ChooseSaveFile(_("File to export this stop"),
                                               _("Stop export files (*.spx)|*.spx"), wxString());
    // An empty path means the chooser was cancelled.
    if (path.empty())
        return;
    // ".spx" is added only when there is no extension: "bourdon" becomes "bourdon.spx", but
    // "bourdon.txt" is kept as it is.
    if (wxFileName(path).GetExt().empty())
        path += ".spx";
    if (!stopRecord->ExportToFile(path))
        ShowEditorMessage(path + "\n" + _("File write error!"));
}

std::vector<int> DE_Piped::SelectedRows() const
{
    std::vector<int> rows;
    // The rows come out in ascending order.
    for (int row = 0; row < list->GetItemCount(); ++row)
        if (list->IsSelected(row))
            rows.push_back(row);
    return rows;
}

void DE_Piped::ShowNewRow(int row)
{
    // For a row past the end, UpdateRow inserts it before it is focused and selected.
    UpdateRow(row);
    list->Focus(row);
    list->EnsureVisible(row);
    list->Select(row);
}

void DE_Piped::OnAddPipes(wxCommandEvent& event)
{
    // "&Add" picks WAV files; "+&Ref" opens the reference chooser with no references preset.
    const bool files = event.GetId() == ID_Add;
    std::vector<wxString> chosen;
    if (files) {
        chosen = ChoosePipeFiles(this);
    } else {
        DE_Refed chooser(this, {});
        chosen = GetChosenReferences(chooser);
    }
    // A cancelled choice, or one whose first entry is empty, changes nothing.
    if (chosen.empty() || chosen.front().empty())
        return;
    // Both the sample-cache question and the pipe-count check must pass before anything is added.
    if (!ConfirmPipesFileDeletion(this) || !AcceptPipeCount(*stopRecord, chosen.size()))
        return;
    changed = true;
    // Everything is deselected so that, after ShowNewRow has selected each added row, only the new
    // pipes stay selected.
    for (int row = 0; row < list->GetItemCount(); ++row)
        list->Select(row, false);
    const auto added = [this](int row) { ShowNewRow(row); };
    if (files)
        AddPipeFiles(manual, stop, chosen, added);
    else
        AddPipeReferences(manual, stop, chosen, added);
}

void DE_Piped::OnDeletePipes(wxCommandEvent&)
{
    const std::vector<int> rows = SelectedRows();
    if (rows.empty()) {
        ShowEditorMessage(_("No pipes selected!"));
        return;
    }
    const wxString question =
        wxString::Format(_("%d pipe(s) selected. Are you sure you want to delete?"),
                         static_cast<int>(rows.size()));
    // The deletion question defaults to No; the sample-cache question comes second.
    if (GetPrompt().ShowMessage(question, _("Pipe deletion"), wxYES_NO | wxNO_DEFAULT | wxCENTRE,
                                this) != wxYES ||
        !ConfirmPipesFileDeletion(this))
        return;
    const int n = static_cast<int>(rows.size());
    // Destroyed on every way out; its value stops one short of the maximum.
    wxProgressDialog progress(_("Deleting pipes"), _("Stoping sound engine..."), n + 2, this,
                              wxPD_APP_MODAL | wxPD_ELAPSED_TIME | wxPD_ESTIMATED_TIME |
                                  wxPD_REMAINING_TIME);
    changed = true;
    DeletePipes(
        manual, stop, rows,
        [&progress](int step, const wxString& message) {
            // Step 0 is not shown; the later steps update the progress text.
            if (step > 0)
                progress.Update(step, message);
        },
        [this](int row) { list->DeleteItem(row); });
    // Rows before the first deleted one keep their numbers. Example: deleting rows 2 and 4 of 6
    // leaves 4 rows, and rows 2 and 3 are relabelled "3." and "4.".
    for (int row = rows.front(); row < list->GetItemCount(); ++row)
        list->SetItemText(row, wxString::Format(_("%d."), row + 1));
}

void DE_Piped::OnClose(wxCommandEvent&)
{
    Close();
}

std::vector<int> DE_Piped::SelectionOrFirst()
{
    // Row 0 is selected in the list itself, so the user sees which pipe the action applies to.
    if (list->GetItemCount() > 0 && list->GetSelectedItemCount() == 0)
        list->Select(0);
    return SelectedRows();
}

void DE_Piped::OnModifyPipes(wxCommandEvent&)
{
    const std::vector<int> rows = SelectionOrFirst();
    if (rows.empty())
        return;
    OrgStop& s = *stopRecord;
    std::vector<wxString> references;
    // A stored pipe entry that starts with "REF:" is a reference. The size check skips rows with
    // no stored entry.
    for (int row : rows)
        if (static_cast<size_t>(row) < s.Pipe.size() &&
            s.Pipe[static_cast<size_t>(row)].StartsWith("REF:"))
            references.push_back(s.Pipe[static_cast<size_t>(row)]);
    // A selection that mixes references and files is refused.
    if (!references.empty() && references.size() != rows.size()) {
        ShowEditorMessage(_("Can not modify pipes and references at the same time!"));
        return;
    }
    if (!references.empty()) {
        std::vector<wxString> chosen;
        {
            DE_Refed chooser(this, references);
            chosen = GetChosenReferences(chooser);
        }
        // The chooser must return one reference per selected row; any other count does nothing.
        if (chosen.size() != rows.size() || !ConfirmPipesFileDeletion(this))
            return;
        changed = true;
        RepointReferences(manual, stop, rows, chosen, [this](int row) { UpdateRow(row); });
        return;
    }
    // The current settings are kept before the dialog writes into the stop, so they can be
    // restored.
    const KeptPipeSettings kept = KeepPipeSettings(s, rows);
    int answer = wxID_CANCEL;
    {
        DE_Pipmod settings(this, s, rows, wxFileName(DispositionPath()).GetPath());
        answer = settings.ShowModal();
    }
    if (answer != wxID_OK)
        return;
    // The settings dialog has written its values already; a declined
    // question about the sample cache takes them back.
    if (!ConfirmPipesFileDeletion(this)) {
        RestorePipeSettings(s, kept);
        return;
    }
    changed = true;
    RebuildPipes(s, rows, [this](int row) { UpdateRow(row); });
    // Rows of pipes not prepared anew still show their new files.
    for (int row : rows)
        UpdateRow(row);
}

void DE_Piped::OnReleaseDirectory(wxCommandEvent& event)
{
    OrgStop& s = *stopRecord;
    ReleaseKind kind = ReleaseKind::Long;
    wxString title;
    int textId = 0;
    // Each "..." button maps to its release kind, title and label; an unknown id does nothing.
    switch (event.GetId()) {
    case ID_LongDirButton:
        kind = ReleaseKind::Long;
        title = _("Long release files directory");
        textId = ID_LongDir;
        break;
    case ID_MidDirButton:
        kind = ReleaseKind::Mid;
        title = _("Middle release files directory");
        textId = ID_MidDir;
        break;
    case ID_ShortDirButton:
        kind = ReleaseKind::Short;
        title = _("Short release files directory");
        textId = ID_ShortDir;
        break;
    default:
        return;
    }
    // The current folder pre-fills the text box.
    const wxString& current = kind == ReleaseKind::Long  ? s.LongRelDir
                              : kind == ReleaseKind::Mid ? s.MidRelDir
                                                         : s.ShortRelDir;
    wxString folder;
    {
        wxDialog ask(this, wxID_ANY, title);
        auto* box = new wxBoxSizer(wxVERTICAL);
        box->Add(new wxStaticText(
                     &ask, wxID_ANY,
                     _("Release files should be in a directory bellow main pipes files.\nGive only "
                       "the name of the subdirectory - it will be appended to the pipe file "
                       "path.\nAlso individual release files can be used (modify a pipe to "
                       "set!)\nLeave empty the box if no separate release files used.")),
                 0, wxALL, 5);
        auto* text = new wxTextCtrl(&ask, wxID_ANY, current);
        box->Add(text, 0, wxEXPAND | wxALL, 5);
        box->Add(ask.CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 5);
        ask.SetSizerAndFit(box);
        // Cancel leaves the stop and the label untouched.
        if (ask.ShowModal() != wxID_OK)
            return;
        folder = text->GetValue();
    }
    // When SetReleaseFolder refuses the name, nothing is marked or redrawn.
    if (!SetReleaseFolder(s, kind, folder))
        return;
    changed = true;
    // The label is looked up by id; the cast skips it if that window is not a static text.
    if (auto* shown = wxDynamicCast(FindWindow(textId), wxStaticText))
        shown->SetLabel(folder);
    // Samples are prepared anew only for a loaded stop; the progress range is the pipe count plus
    // 2.
    if ((s.state & OrgDrawstop::StateLoaded) != 0) {
        wxProgressDialog progress(
            _("Reloading pipes"), _("Stoping sound engine..."), s.NumberOfLogicalPipes + 2, this,
            wxPD_APP_MODAL | wxPD_ELAPSED_TIME | wxPD_ESTIMATED_TIME | wxPD_REMAINING_TIME);
        RebuildForReleaseFolder(
            s, kind, [&progress](int value, const wxString& text) { progress.Update(value, text); },
            [this](int row) { UpdateRow(row); });
    }
    // The release cells follow the folder whether or not samples were prepared.
    for (int row = 0; row < s.NumberOfLogicalPipes; ++row)
        UpdateRow(row);
}

void DE_Piped::OnEnvelopes(wxCommandEvent&)
{
    ADSRDlg envelopes(this, manual, stop, -1);
    // OK marks the stop changed; Cancel leaves the flag as it is.
    if (envelopes.ShowModal() == wxID_OK)
        changed = true;
}

void DE_Piped::OnImport(wxCommandEvent&)
{
    const wxString path = GetPrompt().ChooseOpenFile(
        _("File to import into this stop"), _("Stop export files (*.spx)|*.spx"), wxString());
    // An empty path means the chooser was cancelled.
    if (path.empty())
        return;
    // The file is read into a separate stop, so a file that fails to read leaves this stop
    // untouched.
    OrgStop imported;
    if (!imported.ImportFromFile(path))
        return;
    // The cache holds the stop's old pipes by position: the next load would
    // play them in place of the imported ones. The file was read well, so a
    // Cancel here must not pass for an import.
    if (!ConfirmPipesFileDeletion(this)) {
        ShowEditorMessage(_("The stop was not imported."));
        return;
    }
    ImportStopDefinition(manual, stop, imported);
    changed = true;
    // The list is cleared because the imported stop may have a different pipe count; UpdateRow
    // inserts each row again.
    list->DeleteAllItems();
    for (int row = 0; row < stopRecord->NumberOfLogicalPipes; ++row)
        UpdateRow(row);
}

std::vector<wxString> ChoosePipeFiles(wxWindow* parent)
{
    // The folder chosen last, for the next choice; the working folder stays.
    static wxString lastFolder;
    const wxString folder =
        lastFolder.empty() ? wxFileName(DispositionPath()).GetPath() : lastFolder;
    std::vector<wxString> files = GetPrompt().ChooseOpenFiles(
        _("Choose new pipe files"), _("Pipe files (*.WAV)|*.wav|All files (*.*)|*.*"), folder,
        parent);
    if (!files.empty())
        lastFolder = wxFileName(files.front()).GetPath();
    return files;
}

bool OpenPipeManager(DispoEd& editor, DispoRowData&)
{
    const DispoItemData* item = editor.SelectedItemData();
    // With no selected item, or no stop at its manual and index, nothing opens.
    if (item == nullptr || PipeManagerStop(item->parentIndex, item->index) == nullptr)
        return false;
    const int manual = item->parentIndex;
    const int index = item->index;
    bool changed = false;
    {
        DE_Piped dialog(&editor, manual, index);
        dialog.ShowModal();
        changed = dialog.changed;
        if (changed) {
            editor.BuildTree();
            // The rebuilt tree loses the selection, so the stop is found again by kind, manual and
            // index and selected when it is found.
            const wxTreeItemId again = editor.FindTreeItem(DispoItem::Stop, manual, index);
            if (again.IsOk())
                editor.tree->SelectItem(again);
        }
    }
    return changed;
}

void InstallPipeManager(DispoEdTables& tables)
{
    // The pipe-editing kind opens the manager and reports whether the stop changed.
    tables.modify[EditKind::Pipes] = [](DispoEd& editor, DispoRowData& row) {
        return OpenPipeManager(editor, row);
    };
}

// clang-format off
wxBEGIN_EVENT_TABLE(DE_Piped, wxDialog)
    EVT_BUTTON(DE_Piped::ID_Add, DE_Piped::OnAddPipes)
    EVT_BUTTON(DE_Piped::ID_AddRef, DE_Piped::OnAddPipes)
    EVT_BUTTON(DE_Piped::ID_Delete, DE_Piped::OnDeletePipes)
    EVT_BUTTON(DE_Piped::ID_Up, DE_Piped::OnMovePipes)
    EVT_BUTTON(DE_Piped::ID_Down, DE_Piped::OnMovePipes)
    EVT_SPINCTRL(DE_Piped::ID_MidLimit, DE_Piped::OnReleaseLimitSpin)
    EVT_SPINCTRL(DE_Piped::ID_ShortLimit, DE_Piped::OnReleaseLimitSpin)
    EVT_SPINCTRL(DE_Piped::ID_Amplitude, DE_Piped::OnLoadParamSpin)
    EVT_SPINCTRL(DE_Piped::ID_PitchCent, DE_Piped::OnLoadParamSpin)
    EVT_BUTTON(DE_Piped::ID_Export, DE_Piped::OnExport)
    EVT_BUTTON(DE_Piped::ID_Close, DE_Piped::OnClose)
    EVT_BUTTON(DE_Piped::ID_Modify, DE_Piped::OnModifyPipes)
    EVT_COMMAND(DE_Piped::ID_List, wxEVT_LIST_ITEM_ACTIVATED, DE_Piped::OnModifyPipes)
    EVT_BUTTON(DE_Piped::ID_LongDirButton, DE_Piped::OnReleaseDirectory)
    EVT_BUTTON(DE_Piped::ID_MidDirButton, DE_Piped::OnReleaseDirectory)
    EVT_BUTTON(DE_Piped::ID_ShortDirButton, DE_Piped::OnReleaseDirectory)
    EVT_BUTTON(DE_Piped::ID_Envelopes, DE_Piped::OnEnvelopes)
    EVT_BUTTON(DE_Piped::ID_Import, DE_Piped::OnImport)
wxEND_EVENT_TABLE()
    // clang-format on
