#pragma once
// "Disposition properties": what the loaded disposition says about its organ
// (page "Data") and what the organ consists of and its samples take (page
// "Technical details"). Read-only; built from theOrgan, which must be loaded.
#include <wx/dialog.h>

class OrgProperties : public wxDialog {
public:
    explicit OrgProperties(wxWindow* parent);
    ~OrgProperties() override = default;
};

// False for an empty text and for the placeholders "fictional", "unknown",
// "none" and "N/A" in any letter case (the whole text, no trimming).
bool IsKnownValue(const wxString& text);
// The URL the "More information" link opens for the disposition's
// information file, or empty when it gets no link: only an existing regular
// file ending in .htm, .html, .txt or .pdf is offered, since the desktop's
// opener would start a script or a launcher as readily as a page.
wxString InfoLinkTarget(const wxString& infoFile);
