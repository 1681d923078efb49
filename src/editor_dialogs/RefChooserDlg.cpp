/*
 * Fills three linked lists from the loaded organ: manuals from the first (at least 0) up to 6 at
 * most, the chosen manual's stops, and the chosen stop's logical pipes. Changing the manual
 * refills stops and pipes, and changing the stop refills pipes, so the lists always agree. OK
 * closes the dialog only when no reference pipe is selected and the pipe count fits.
 */
#include "editor_dialogs/RefChooserDlg.h"

#include "editor/DispoEdRules.h"
#include "model/OrgManual.h"
#include "model/OrgModel.h"
#include "model/OrgStop.h"
#include "model/PipeRef.h"

#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

wxIMPLEMENT_CLASS(DE_Refed, wxDialog);

namespace {

// The first manual number, clamped to 0, and 0 while no organ is loaded; manual-choice positions
// map to manual numbers by adding it.
int FirstManual()
{
    const OrgModel* organ = theOrganModel;
    return organ != nullptr ? std::max<int>(organ->FirstManual, 0) : 0;
}

bool IsReference(const wxString& text)
{
    return text.StartsWith("REF:");
}

} // namespace

// modifying is the number of references passed in, 0 when adding.
DE_Refed::DE_Refed(wxWindow* parent, const std::vector<wxString>& references)
    : wxDialog(parent, wxID_ANY, _("Select reference")),
      modifying(static_cast<int>(references.size()))
{
    auto* box = new wxBoxSizer(wxVERTICAL);
    box->Add(new wxStaticText(this, wxID_ANY, _("Manuals:")), 0, wxALL, 5);
    manuals = new wxChoice(this, ID_Manual);
    box->Add(manuals, 0, wxEXPAND | wxALL, 5);
    box->Add(new wxStaticText(this, wxID_ANY, _("Stops:")), 0, wxALL, 5);
    stops = new wxChoice(this, ID_Stop);
    box->Add(stops, 0, wxEXPAND | wxALL, 5);
    box->Add(new wxStaticText(this, wxID_ANY, _("Pipes:")), 0, wxALL, 5);
    // Room for a few rows from the start, so the list never lays out smaller
    // than its own scroll bar.
    pipes = new wxListBox(this, ID_Pipes, wxDefaultPosition, wxSize(300, 200), 0, nullptr,
                          wxLB_EXTENDED);
    box->Add(pipes, 1, wxEXPAND | wxALL, 5);
    box->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 5);
    SetSizerAndFit(box);

    // Choice position i is manual FirstManual() + i.
    const OrgModel* organ = theOrganModel;
    if (organ != nullptr)
        for (int m = FirstManual(); m <= std::min<int>(organ->LastManual, 6); ++m)
            manuals->Append(organ->Manuals[m].GetPlainName());

    // Defaults are the first manual and stop 1; if the first reference does not parse, the manual
    // and stop fall back to these.
    int manual = FirstManual();
    int stop = 1;
    int pipe = 0;
    if (!references.empty() && !ParsePipeRef(references.front(), manual, stop, pipe, true)) {
        manual = FirstManual();
        stop = 1;
    }
    // For example, with the first manual 1, a reference to manual 3 selects position 2.
    if (manuals->GetCount() > 0)
        manuals->SetSelection(manual - FirstManual());
    // FillStops has selected stop 0; the reference's 1-based stop replaces that only when the
    // manual has that many stops.
    FillStops();
    if (stop - 1 < static_cast<int>(stops->GetCount()))
        stops->SetSelection(stop - 1);
    // FillPipes selected row 0; clearing it leaves only the references' own pipes selected.
    FillPipes();
    pipes->DeselectAll();
    // Only references to the shown manual and stop select a row, and pipe p in the text is row p -
    // 1.
    for (const wxString& text : references) {
        int m = 0;
        int s = 0;
        int p = 0;
        if (ParsePipeRef(text, m, s, p, true) && m == manual && s == stop)
            pipes->SetSelection(p - 1);
    }
}

// Turns the two choice positions back into a stop; null when no organ is loaded, nothing is chosen
// or the position lies past the stop list.
OrgStop* DE_Refed::ChosenStop() const
{
    const OrgModel* organ = theOrganModel;
    const int m = manuals->GetSelection();
    const int s = stops->GetSelection();
    if (organ == nullptr || m == wxNOT_FOUND || s == wxNOT_FOUND)
        return nullptr;
    const auto& list = organ->Manuals[FirstManual() + m].stops;
    return static_cast<size_t>(s) < list.size() ? list[static_cast<size_t>(s)].get() : nullptr;
}

void DE_Refed::FillStops()
{
    stops->Clear();
    const OrgModel* organ = theOrganModel;
    const int m = manuals->GetSelection();
    if (organ == nullptr || m == wxNOT_FOUND)
        return;
    for (const auto& stop : organ->Manuals[FirstManual() + m].stops)
        stops->Append(stop->GetPlainName());
    if (stops->GetCount() > 0)
        stops->SetSelection(0);
}

void DE_Refed::FillPipes()
{
    pipes->Clear();
    const OrgStop* stop = ChosenStop();
    if (stop == nullptr)
        return;
    // Blanks line the file names up behind the widest number and note.
    const int width = pipes->GetTextExtent("999. C# ").GetWidth();
    for (int p = 0; p < stop->NumberOfLogicalPipes; ++p) {
        wxString row = wxString::Format("%d. ", p + 1) + stop->GetPipeNoteName(p);
        // At least one blank is added, then more until the prefix reaches that width, so "7. C" is
        // padded to the width of "999. C# ".
        do
            row += ' ';
        while (pipes->GetTextExtent(row).GetWidth() < width);
        const wxString file = static_cast<size_t>(p) < stop->Pipe.size()
                                  ? stop->Pipe[static_cast<size_t>(p)]
                                  : wxString();
        row += IsReference(file) ? "(" + file + ")" : file;
        pipes->Append(row);
    }
    if (pipes->GetCount() > 0)
        pipes->SetSelection(0);
}

bool DE_Refed::CheckNoReferenceChosen() const
{
    const OrgStop* stop = ChosenStop();
    if (stop == nullptr)
        return true;
    for (unsigned row = 0; row < pipes->GetCount(); ++row)
        if (pipes->IsSelected(static_cast<int>(row)) && row < stop->Pipe.size() &&
            IsReference(stop->Pipe[row]))
            return false;
    return true;
}

int DE_Refed::CountChosenPipes() const
{
    if (ChosenStop() == nullptr)
        return 0;
    wxArrayInt rows;
    return pipes->GetSelections(rows);
}

// Selected references are skipped, since OnOK already refuses them. Each text is built from the
// manual number, the 1-based stop position and the 1-based row, so row 0 of stop position 1 on
// manual 2 gives manual 2, stop 2, pipe 1.
std::vector<wxString> DE_Refed::ChosenReferences() const
{
    std::vector<wxString> texts;
    const OrgStop* stop = ChosenStop();
    if (stop == nullptr)
        return texts;
    const int manual = FirstManual() + manuals->GetSelection();
    const int number = stops->GetSelection() + 1;
    for (unsigned row = 0; row < pipes->GetCount(); ++row)
        if (pipes->IsSelected(static_cast<int>(row)) &&
            !(row < stop->Pipe.size() && IsReference(stop->Pipe[row])))
            texts.push_back(FormatPipeRef(manual, number, static_cast<int>(row) + 1));
    return texts;
}

void DE_Refed::OnManualChoice(wxCommandEvent&)
{
    FillStops();
    FillPipes();
}

void DE_Refed::OnStopChoice(wxCommandEvent&)
{
    FillPipes();
}

// Returning without Skip keeps the dialog open with its selections, while Skip lets the default
// handler close it with wxID_OK. When three references came in, exactly three pipes must be
// selected.
void DE_Refed::OnOK(wxCommandEvent& event)
{
    if (!CheckNoReferenceChosen()) {
        ShowEditorMessage(_("Can not select a reference!"));
        return;
    }
    if (modifying > 0 && CountChosenPipes() != modifying) {
        ShowEditorMessage(wxString::Format(
            _("You are modifying %d references. Please select the same number of pipes!"),
            modifying));
        return;
    }
    event.Skip();
}

std::vector<wxString> GetChosenReferences(DE_Refed& dialog)
{
    if (dialog.ShowModal() != wxID_OK)
        return {};
    return dialog.ChosenReferences();
}

// clang-format off
wxBEGIN_EVENT_TABLE(DE_Refed, wxDialog)
    EVT_CHOICE(DE_Refed::ID_Manual, DE_Refed::OnManualChoice)
    EVT_CHOICE(DE_Refed::ID_Stop, DE_Refed::OnStopChoice)
    EVT_BUTTON(wxID_OK, DE_Refed::OnOK)
wxEND_EVENT_TABLE()
// clang-format on
