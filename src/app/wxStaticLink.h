#pragma once
// A static text that looks and acts like a hyperlink: blue, bold and
// underlined, with the hand cursor and its target as tool tip. Each release
// of the left button over it opens the target (OpenUrl); the press alone
// does nothing.
#include <wx/stattext.h>

class wxStaticLink : public wxStaticText {
public:
    wxStaticLink(wxWindow* parent, const wxString& label, const wxString& url);
    ~wxStaticLink() override = default;

    const wxString& GetUrl() const { return url; }

private:
    void OnLeftUp(wxMouseEvent& event);

    wxString url;

    wxDECLARE_EVENT_TABLE();
};
