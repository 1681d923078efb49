/*
 * Reads the arguments as raw bytes from /proc/self/cmdline and checks them against the toolkit's
 * converted first argument, so a non-UTF-8 file name can be refused and shown byte by byte.
 */
#include "platform/StartArguments.h"

#include <fstream>
#include <iterator>

namespace {

// The length of the UTF-8 sequence that `lead` starts; 0 for a byte that
// starts none.
size_t SequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    return 0;
}

} // namespace

std::vector<std::string> OwnArgumentBytes()
{
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> arguments;
    size_t start = 0;
    // Arguments are NUL-terminated, so "prog\0a\0" splits into "prog" and "a" with no empty entry
    // after the last NUL.
    while (start < all.size()) {
        size_t end = all.find('\0', start);
        if (end == std::string::npos)
            end = all.size();
        arguments.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    if (!arguments.empty())
        arguments.erase(arguments.begin()); // the program's name
    return arguments;
}

FirstArgument ChooseFirstArgument(const std::vector<std::string>& raw, const wxString& toolkitFirst)
{
    // Only arguments before the toolkit's first one are checked: a non-empty one whose UTF-8
    // conversion comes back empty was dropped by the toolkit, so it is the refused file.
    for (const std::string& bytes : raw) {
        const wxString text = wxString::FromUTF8(bytes.data(), bytes.size());
        if (text.empty() && !bytes.empty())
            return {wxString(), BytesAsText(bytes)};
        if (!toolkitFirst.empty() && text == toolkitFirst)
            break;
    }
    return {toolkitFirst, wxString()};
}

wxString BytesAsText(const std::string& bytes)
{
    wxString text;
    size_t i = 0;
    while (i < bytes.size()) {
        const size_t length = SequenceLength(static_cast<unsigned char>(bytes[i]));
        // An incomplete or unconvertible sequence shows just its lead byte as \xNN and the scan
        // moves one byte on, so bytes 41 E9 42 give A\xE9B.
        const wxString character = length > 0 && i + length <= bytes.size()
                                       ? wxString::FromUTF8(bytes.data() + i, length)
                                       : wxString();
        if (!character.empty()) {
            text += character;
            i += length;
        } else {
            text += wxString::Format("\\x%02X",
                                     static_cast<unsigned>(static_cast<unsigned char>(bytes[i])));
            ++i;
        }
    }
    return text;
}
