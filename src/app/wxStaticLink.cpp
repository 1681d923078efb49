/*
 * Styles a static text as a link in its constructor and stores the target, which each left-button
 * release opens.
 */
#include "app/wxStaticLink.h"

#include "platform/UrlOpener.h"

// clang-format off
wxBEGIN_EVENT_TABLE(wxStaticLink, wxStaticText)
    EVT_LEFT_UP(wxStaticLink::OnLeftUp)
wxEND_EVENT_TABLE()
// clang-format on

wxStaticLink::wxStaticLink(wxWindow* parent, const wxString& label, const wxString& target)
    : wxStaticText(parent, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, 0)
{
    SetForegroundColour(*wxBLUE);
    wxFont font = GetFont();
    font.SetWeight(wxFONTWEIGHT_BOLD);
    font.SetUnderlined(true);
    SetFont(font);
    SetCursor(wxCursor(wxCURSOR_HAND));
    SetToolTip(target);
    // Kept for OnLeftUp and GetUrl; the tool tip shows the same text.
    url = target;
}

void wxStaticLink::OnLeftUp(wxMouseEvent&)
{
    OpenUrl(url);
}
