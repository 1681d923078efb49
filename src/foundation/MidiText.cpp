#include "foundation/MidiText.h"

#include "foundation/MidiOutput.h"

#include <wx/intl.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace {

// Statuses whose messages carry a single data byte.
bool TakesOneDataByte(int status)
{
    return (status >= 0xC0 && status <= 0xDF) || status == 0xF1 || status == 0xF3;
}

// How much of a faulty word an error names: a word of a thousand characters
// would make a box wider than the screen that shows none of it.
constexpr size_t ShownTokenLength = 40;

wxString TokenError(const char* text, const wxString& token)
{
    const wxString shown =
        token.length() > ShownTokenLength ? token.Left(ShownTokenLength) + L"\u2026" : token;
    return wxGetTranslation(text) + ": '" + shown + "'";
}

} // namespace

wxString SendMidiHexText(const wxString& text, bool checkOnly)
{
    auto send = [checkOnly](int status, int first, int second) {
        if (!checkOnly)
            SendShort(static_cast<uint8_t>(status), static_cast<uint8_t>(first & 0x7F),
                      static_cast<uint8_t>(second & 0x7F));
    };
    int status = -1;  // running status; -1 none yet
    int pending = -1; // first data byte waiting for its second
    size_t at = 0;
    const size_t length = text.length();
    while (true) {
        while (at < length && text[at] == ' ')
            ++at;
        if (at >= length)
            return wxString();
        size_t end = at;
        while (end < length && text[end] != ' ')
            ++end;
        const wxString token = text.Mid(at, end - at);
        at = end;

        const std::string narrow = token.ToStdString(wxConvUTF8);
        char* stop = nullptr;
        errno = 0;
        const long value = std::strtol(narrow.c_str(), &stop, 16);
        if (narrow.empty() || stop == narrow.c_str() || *stop != '\0' ||
            narrow.size() != token.utf8_str().length())
            return TokenError("Not a valid hexa number", token);
        if (value < 0 || value > 0xFF)
            return TokenError("Out of range", token);

        if (value < 0x80) {
            if (status < 0)
                return wxGetTranslation("Start MIDI message with a command byte!");
            if (pending >= 0) {
                send(status, pending, static_cast<int>(value));
                pending = -1;
            } else if (TakesOneDataByte(status)) {
                send(status, static_cast<int>(value), 0);
            } else {
                pending = static_cast<int>(value);
            }
        } else if (value == 0xF0 || value == 0xF7) {
            return TokenError("Cannot send SysEx message", token);
        } else if ((value >= 0xF4 && value <= 0xF6) || value >= 0xF8) {
            // Undefined system and real-time bytes go out alone and leave the
            // message being built as it was.
            send(static_cast<int>(value), 0, 0);
        } else {
            status = static_cast<int>(value);
        }
    }
}

void MidiPanic()
{
    for (int channel = 0; channel < 16; ++channel)
        SendShortNow(static_cast<uint8_t>(0xB0 + channel), 123, 0);
}

void SuspendMidi()
{
    SuspendMidiInput();
}

void ResumeMidi()
{
    ResumeMidiInput();
}
