/*
 * Builds the read-only "Disposition properties" dialog as a notebook with two pages, both filled
 * from theOrgan when one is loaded and left empty otherwise. The data page shows the church name,
 * then only those optional texts that IsKnownValue accepts, and a link when InfoLinkTarget yields
 * a target. The technical page lists the organ's counts and the size of its samples. The
 * anonymous-namespace helpers give labels their bold look and values their wrapping, so both pages
 * look alike.
 */
#include "app/OrgProperties.h"

#include "app/wxStaticLink.h"
#include "files/OrgFile.h"
#include "platform/OrgGlobals.h"
#include "foundation/OrgUtil.h"
#include "model/OrgManual.h"
#include "platform/UrlOpener.h"

#include <wx/filename.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include <sys/stat.h>

namespace {

wxStaticText* MakeLabelText(wxWindow* parent, const wxString& text)
{
    auto* label = new wxStaticText(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0);
    wxFont font = label->GetFont();
    font.SetWeight(wxFONTWEIGHT_BOLD);
    label->SetFont(font);
    return label;
}

wxStaticText* MakeValueText(wxWindow* parent, const wxString& text)
{
    auto* value = new wxStaticText(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0);
    // Values wrap at 300 pixels, so a long comment or address grows downwards instead of widening
    // the dialog.
    value->Wrap(300);
    return value;
}

wxPanel* MakePage(wxNotebook* book)
{
    return new wxPanel(book, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
}

void BuildDataPage(wxPanel* page, const OrgFile& organ)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // Each value sits 10 pixels right of its bold label; only the first row skips the 5-pixel gap
    // above its label.
    const auto row = [&](const wxString& label, const wxString& value, int labelFlags, int labelBorder) {
        sizer->Add(MakeLabelText(page, label), 0, labelFlags, labelBorder);
        sizer->Add(MakeValueText(page, value), 0, wxLEFT, 10);
    };
    row(_("Name"), organ.ChurchName, 0, 0);
    // Pointers to the organ's fields let one loop test and show each text in a fixed order.
    const std::pair<wxString, const wxString*> optional[] = {
        {_("Address"), &organ.ChurchAddress},
        {_("Builder"), &organ.OrganBuilder},
        {_("Date"), &organ.OrganBuildDate},
        {_("Recording details"), &organ.RecordingDetails},
        {_("Other comments"), &organ.OrganComments},
    };
    for (const auto& [label, value] : optional)
        if (IsKnownValue(*value))
            row(label, *value, wxTOP, 5);
    // The link appears only when a file is named and InfoLinkTarget accepts it.
    if (!organ.InfoFilename.empty()) {
        const wxString target = InfoLinkTarget(organ.InfoFilename);
        if (!target.empty())
            sizer->Add(new wxStaticLink(page, _("More information"), target), 0,
                       wxTOP | wxALIGN_CENTER_HORIZONTAL, 5);
    }
    page->SetSizer(sizer);
}

void BuildTechnicalPage(wxPanel* page, const OrgFile& organ)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    const auto line = [&](const wxString& text) {
        sizer->Add(new wxStaticText(page, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0), 0,
                   wxALIGN_CENTER_HORIZONTAL | wxTOP | wxLEFT | wxRIGHT, 5);
    };
    const int first = organ.FirstManual;
    const int last = organ.LastManual;
    // FirstManual 1 means the pedal (manual 0) is absent; with FirstManual 0 and LastManual 3 this
    // reads "4 manuals (pedal + 3 manuals)", with FirstManual 1 and LastManual 3 it reads "3
    // manuals (without pedal)".
    const wxString suffix =
        first == 1 ? _("(without pedal)") : wxString::Format(_("(pedal + %d manuals)"), last);
    line(wxString::Format(_("%d manuals"), last + 1 - first) + " " + suffix);
    line(wxString::Format(_("%d windchests"), organ.NumberOfWindchestGroups));
    line(wxString::Format(_("%d enclosures"), organ.NumberOfEnclosures));
    line(wxString::Format(_("%d tremulants"), organ.NumberOfTremulants));
    int stops = 0;
    // The range is clamped to 0..6, so first and last values outside it never index Manuals out of
    // that range.
    for (int m = std::max(first, 0); m <= std::min(last, 6); ++m)
        stops += static_cast<int>(organ.Manuals[m].stops.size());
    line(wxString::Format(_("%d stops"), stops));
    line(wxString::Format(_("%d pistons"), organ.NumberOfReversiblePistons));
    line(wxString::Format(_("%d divisional couplers"), organ.NumberOfDivisionalCouplers));
    line(wxString::Format(_("%d setzers"), organ.NumberOfGenerals));
    line(wxString::Format(_("%d pipes"), organ.SampleCount));
    // The statistics count in 32 bits; widened without sign for the display.
    const uint64_t bytes = static_cast<uint32_t>(organ.SampleBytes);
    line(FormatByteSize(bytes) + " " + _("memory"));
    line(wxString::Format(_("%d-%d loops"), organ.MinLoops, organ.MaxLoops));
    page->SetSizer(sizer);
}

} // namespace

bool IsKnownValue(const wxString& text)
{
    if (text.empty())
        return false;
    const wxString lower = text.Lower();
    // The whole lowered text is compared, so "N/A" matches but "n/a." does not.
    for (const char* placeholder : {"fictional", "unknown", "none", "n/a"})
        if (lower == placeholder)
            return false;
    return true;
}

wxString InfoLinkTarget(const wxString& infoFile)
{
    if (infoFile.empty())
        return {};
    struct stat info {};
    // stat follows symbolic links, so a link to a regular file passes; a missing file, a directory
    // or a device gives no link.
    if (::stat(infoFile.utf8_str().data(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    // The extension test ignores case: "Info.HTML" passes.
    const wxString ext = wxFileName(infoFile).GetExt().Lower();
    if (ext != "htm" && ext != "html" && ext != "txt" && ext != "pdf")
        return {};
    // A relative name is made absolute against the current directory before it becomes a URL.
    return FileUrl(wxFileName(infoFile).GetAbsolutePath());
}

OrgProperties::OrgProperties(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, _("Disposition properties"), wxDefaultPosition, wxSize(300, 350),
               wxDEFAULT_DIALOG_STYLE)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* book = new wxNotebook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0);
    wxPanel* data = MakePage(book);
    wxPanel* technical = MakePage(book);
    // Without an organ both pages are still added, only empty.
    if (theOrgan != nullptr) {
        BuildDataPage(data, *theOrgan);
        BuildTechnicalPage(technical, *theOrgan);
    }
    book->AddPage(data, _("Data"), false);
    book->AddPage(technical, _("Technical details"), false);
    top->Add(book, 1, wxEXPAND | wxALL, 5);
    top->Add(new wxStaticLine(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL), 0,
             wxEXPAND | wxLEFT | wxRIGHT, 5);
    // The only button is OK, which closes the dialog.
    top->Add(CreateButtonSizer(wxOK), 0, wxEXPAND | wxALL, 10);
    SetSizer(top);
}
