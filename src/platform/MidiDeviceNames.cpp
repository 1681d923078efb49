/*
 * Turns the port names the system reports into the stable names stored in the settings, and
 * matches one listing of ports to the next. Each function works on plain name lists and keeps no
 * state.
 */
#include "platform/MidiDeviceNames.h"

#include <wx/string.h>

namespace {

// Moves `end` back over a run of decimal digits; answers how many it passed.
size_t SkipDigitsBack(const wxString& text, size_t& end)
{
    size_t count = 0;
    while (end > 0 && text[end - 1] >= '0' && text[end - 1] <= '9') {
        --end;
        ++count;
    }
    return count;
}

} // namespace

wxString StripMidiPortNumbers(const wxString& systemName)
{
    size_t end = systemName.length();
    // Expects digits, a colon, digits and a space at the end, read backwards: "Keyboard 20:0"
    // stops at the colon before "0", then at the space before "20", and returns "Keyboard"; any
    // other shape comes back unchanged.
    if (SkipDigitsBack(systemName, end) == 0 || end == 0 || systemName[end - 1] != ':')
        return systemName;
    --end;
    if (SkipDigitsBack(systemName, end) == 0 || end == 0 || systemName[end - 1] != ' ')
        return systemName;
    return systemName.Left(end - 1);
}

std::vector<wxString> DecorateMidiDeviceNames(const std::vector<wxString>& systemNames)
{
    std::vector<wxString> plain;
    plain.reserve(systemNames.size());
    for (const wxString& name : systemNames)
        plain.push_back(StripMidiPortNumbers(name));

    std::vector<wxString> names;
    names.reserve(plain.size());
    for (size_t i = 0; i < plain.size(); ++i) {
        int occurrence = 0;
        // Counting equal names among this one and those before it makes each number depend only on
        // list order.
        for (size_t j = 0; j <= i; ++j)
            if (plain[j] == plain[i])
                ++occurrence;
        names.push_back(occurrence >= 2 ? plain[i] + wxString::Format("%d", occurrence) : plain[i]);
    }
    return names;
}

std::vector<int> MatchMidiPorts(const std::vector<wxString>& before, const std::vector<wxString>& after)
{
    std::vector<bool> taken(before.size(), false);
    std::vector<int> match;
    match.reserve(after.size());
    for (const wxString& name : after) {
        int found = -1;
        // Each earlier port is paired at most once: before A, A and after A, B, A give 0, -1, 1.
        for (size_t i = 0; i < before.size() && found < 0; ++i)
            if (!taken[i] && before[i] == name) {
                taken[i] = true;
                found = static_cast<int>(i);
            }
        match.push_back(found);
    }
    return match;
}

wxString MidiDeviceName(const std::vector<wxString>& names, int index)
{
    if (index < 0 || static_cast<size_t>(index) >= names.size())
        return wxString();
    return names[static_cast<size_t>(index)];
}

bool IsOwnMidiPort(const wxString& systemName, const wxString& clientName)
{
    if (clientName.empty() || !systemName.StartsWith(clientName))
        return false;
    const wxString rest = systemName.Mid(clientName.length());
    if (rest.StartsWith(":"))
        return true;
    // JACK's "-NN" for the second and later clients of one name.
    if (!rest.StartsWith("-"))
        return false;
    size_t k = 1;
    while (k < rest.length() && rest[k] >= '0' && rest[k] <= '9')
        ++k;
    // Needs at least one digit and then a colon: "Pelmora-01:in" matches, while "Pelmora-:in" and
    // "Pelmora-01" do not.
    return k > 1 && k < rest.length() && rest[k] == ':';
}
