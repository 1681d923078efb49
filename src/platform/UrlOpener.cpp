#include "platform/UrlOpener.h"

#include "platform/BusyFeedback.h"
#include "platform/OrgGlobals.h"
#include "platform/OrgReplaceable.h"

#include <wx/utils.h>

namespace {

OrgReplaceable<UrlOpenerFunction> opener_;

void LaunchXdgOpen(const wxString& url)
{
    OrgBusyCursor busy;
    const wxScopedCharBuffer utf8 = url.utf8_str();
    const char* argv[] = {"xdg-open", utf8.data(), nullptr};
    // wxEXEC_ASYNC returns once the process is started, without waiting for it to finish.
    wxExecute(argv, wxEXEC_ASYNC);
}

} // namespace

void OpenUrl(const wxString& url)
{
    if (opener_.Get())
        opener_.Get()(url);
    else
        LaunchXdgOpen(url);
}

UrlOpenerFunction SetUrlOpener(UrlOpenerFunction opener)
{
    return opener_.Set(std::move(opener));
}

wxString FileUrl(const wxString& path)
{
    static const char hex[] = "0123456789ABCDEF";
    wxString url = "file://";
    const wxScopedCharBuffer utf8 = path.utf8_str();
    for (size_t i = 0; i < utf8.length(); ++i) {
        const auto c = static_cast<unsigned char>(utf8.data()[i]);
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            // The byte's high nibble then its low one, so a space (0x20) becomes %20 and each byte
            // of a multi-byte UTF-8 character is encoded on its own.
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    return url;
}
