/*
 * Builds the monitor's texts for MIDI messages. Controller names come from a fixed table searched
 * linearly, and MidiMessageText picks a format by the status type nibble, falling back to exact
 * system status bytes.
 */
#include "midi/MidiMessageText.h"

#include <wx/intl.h>

namespace {

struct ControllerName {
    int number;
    const char* name;
};

constexpr ControllerName controllerNames[] = {
    {0, "Bank Select MSB"}, {1, "Modulation"},      {2, "Breath"},          {5, "Portamento len"},
    {6, "Data MSB"},        {7, "Volume"},          {8, "Balance"},         {10, "Panpot"},
    {11, "Expression"},     {12, "Effect1"},        {13, "Effect2"},        {32, "Bank Select LSB"},
    {38, "Data LSB"},       {64, "Hold1"},          {65, "Portamento"},     {66, "Sostenuto"},
    {67, "Soft"},           {68, "Legato"},         {69, "Hold2"},          {84, "Portamento"},
    {91, "Reverb"},         {92, "Tremolo"},        {93, "Chorus"},         {94, "Detune"},
    {95, "Phaser"},         {96, "Increment"},      {97, "Decrement"},      {98, "NRPN LSB"},
    {99, "NRPN MSB"},       {100, "RPN LSB"},       {101, "RPN MSB"},       {120, "All Sounds OFF"},
    {121, "Reset Controllers"}, {122, "Local Control"}, {123, "All Notes OFF"}, {124, "OMNI OFF"},
    {125, "OMNI ON"},       {126, "MONO"},          {127, "POLY"},
};

// Controllers from here on are channel mode messages and carry no value worth showing.
constexpr int FirstModeController = 120;

} // namespace

wxString MidiControllerName(int number)
{
    // The table is unsorted, so the search runs its whole length for a number without a name; the
    // first matching entry wins.
    for (const auto& entry : controllerNames)
        if (entry.number == number)
            return wxString::FromAscii(entry.name);
    return wxString();
}

wxString MidiControllerText(int number)
{
    wxString name = MidiControllerName(number);
    // Controller 3, for example, has no entry and reads "CC#3 (03)".
    if (name.empty())
        name = wxString::Format(_("CC#%d (%02X)"), number, number);
    return name;
}

wxString MidiMessageText(int status, int data1, int data2)
{
    if (status < 0x80)
        return _("Invalid MIDI command!?");
    switch (status & 0xF0) {
    case 0x80:
        return wxString::Format(_("Note Off (key: %d, press: %d)"), data1, data2);
    case 0x90:
        // A note-on with velocity 0 is shown as a note-off, as MIDI treats it.
        if (data2 == 0)
            return wxString::Format(_("Note Off (key: %d)"), data1);
        return wxString::Format(_("Note On (key: %d, press: %d)"), data1, data2);
    case 0xA0:
        return wxString::Format(_("Poly Keypress (key: %d, press: %d)"), data1, data2);
    case 0xB0:
        if (data1 >= FirstModeController)
            return MidiControllerText(data1);
        return MidiControllerText(data1) + wxString::Format(_("=%d"), data2);
    case 0xC0:
        // Program numbers are shown counting from 1, so data1 0 reads "Program Change (1)".
        return wxString::Format(_("Program Change (%d)"), data1 + 1);
    case 0xD0:
        // Channel pressure has a single data byte, so the pressure is data1.
        return wxString::Format(_("Channel Press (press: %d)"), data1);
    case 0xE0:
        // The two 7-bit bytes form a 14-bit value centred on 8192: data1 0 with data2 64 gives 0,
        // and 127 with 127 gives 8191.
        return wxString::Format(_("Pitch Bend (%d)"), data2 * 128 + data1 - 8192);
    default:
        break;
    }
    // Only statuses 0xF0..0xFF reach this point, since lower ones returned above.
    switch (status) {
    case 0xF0:
        return _("SysEx message");
    case 0xF7:
        return _("SysEx end");
    case 0xFE:
        return _("Active Sensing");
    case 0xFF:
        return _("RESET");
    default:
        return _("System message");
    }
}
