#pragma once
// Hands a URL to the desktop's opener (xdg-open), which shows it in the
// program the user chose for it. The URL is passed as the opener's one
// argument, never through a shell. Tests install a double;
// ResetGlobalState() puts the real opener back.
#include <wx/string.h>

#include <functional>

void OpenUrl(const wxString& url);
using UrlOpenerFunction = std::function<void(const wxString&)>;
// Replaces the opener; an empty function restores the real one. Answers the
// opener installed before.
UrlOpenerFunction SetUrlOpener(UrlOpenerFunction opener);
// A local file as a file:// URL, every byte outside the unreserved set and
// '/' percent-encoded.
wxString FileUrl(const wxString& path);
