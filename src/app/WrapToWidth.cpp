/*
 * Wraps text line by line. Each input line that is too wide is split greedily at blanks, and any
 * word that is still too wide is cut into pieces by FittingStart, which prefers a cut just after a
 * slash.
 */
#include "app/WrapToWidth.h"

#include <wx/tokenzr.h>

#include <vector>

namespace {

// The longest start of `word` that fits, at least one character, ending
// after its last slash when one lies in it.
size_t FittingStart(const wxString& word, int maxWidth,
                    const std::function<int(const wxString&)>& widthOf)
{
    // Starts at one character, so a piece is never empty, even when a single character is already
    // too wide.
    size_t fits = 1;
    for (size_t n = 2; n <= word.length() && widthOf(word.Left(n)) <= maxWidth; ++n)
        fits = n;
    if (fits == word.length())
        return fits;
    const size_t slash = word.Left(fits).find_last_of('/');
    // Example: if "/usr/share/so" fits, its last slash is at 10, so the cut is 11 and
    // "/usr/share/" ends the line. A slash at index 0 is passed over and the plain fit is used.
    return slash != wxString::npos && slash > 0 ? slash + 1 : fits;
}

wxString WrapLine(const wxString& line, int maxWidth,
                  const std::function<int(const wxString&)>& widthOf)
{
    if (widthOf(line) <= maxWidth)
        return line;
    std::vector<wxString> lines;
    wxString current;
    for (wxString word : wxSplit(line, ' ', '\0')) {
        const wxString joined = current.empty() ? word : current + " " + word;
        if (widthOf(joined) <= maxWidth) {
            current = joined;
            continue;
        }
        if (!current.empty())
            lines.push_back(current);
        // A remainder that fits, or a lone character, starts the next line.
        while (word.length() > 1 && widthOf(word) > maxWidth) {
            const size_t cut = FittingStart(word, maxWidth, widthOf);
            lines.push_back(word.Left(cut));
            word = word.Mid(cut);
        }
        current = word;
    }
    lines.push_back(current);
    wxString wrapped;
    for (size_t i = 0; i < lines.size(); ++i)
        wrapped += (i == 0 ? "" : "\n") + lines[i];
    return wrapped;
}

} // namespace

wxString WrapToWidth(const wxString& text, int maxWidth,
                     const std::function<int(const wxString&)>& widthOf)
{
    wxString wrapped;
    const wxArrayString lines = wxSplit(text, '\n', '\0');
    for (size_t i = 0; i < lines.size(); ++i)
        wrapped += (i == 0 ? "" : "\n") + WrapLine(lines[i], maxWidth, widthOf);
    return wrapped;
}
