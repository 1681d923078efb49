// The monitor's message texts and controller names.
#include "midi/MidiMessageText.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// A note-on with value 0 reads as a Note Off with no press, on any channel. Named controllers
// print name=value, and the others print CC#n (hex)=value. Pitch bend joins data1 as the low 7
// bits and data2 as the high 7 bits, minus 8192: (0, 64) gives 0 and (127, 127) gives 16383 - 8192
// = 8191. A status below 0x80 is invalid.
TEST(MidiMessageText, DecodesEveryMessageKind)
{
    const struct {
        int status, data1, data2;
        const char* text;
    } cases[] = {
        {0x90, 60, 0, "Note Off (key: 60)"},
        {0x9F, 60, 100, "Note On (key: 60, press: 100)"},
        {0x80, 60, 64, "Note Off (key: 60, press: 64)"},
        {0xA2, 61, 5, "Poly Keypress (key: 61, press: 5)"},
        {0xB0, 7, 100, "Volume=100"},
        {0xB0, 3, 64, "CC#3 (03)=64"},
        {0xB0, 119, 64, "CC#119 (77)=64"},
        {0xB0, 120, 5, "All Sounds OFF"},
        {0xB0, 123, 0, "All Notes OFF"},
        {0xBF, 65, 1, "Portamento=1"},
        {0xB1, 84, 2, "Portamento=2"},
        {0xC5, 0, 0, "Program Change (1)"},
        {0xD3, 9, 0, "Channel Press (press: 9)"},
        {0xE0, 0, 64, "Pitch Bend (0)"},
        {0xE0, 0, 0, "Pitch Bend (-8192)"},
        {0xE0, 127, 127, "Pitch Bend (8191)"},
        {0x45, 1, 2, "Invalid MIDI command!?"},
        {0x00, 0, 0, "Invalid MIDI command!?"},
        {0xF0, 0, 0, "SysEx message"},
        {0xF7, 0, 0, "SysEx end"},
        {0xFE, 0, 0, "Active Sensing"},
        {0xFF, 0, 0, "RESET"},
        {0xF8, 0, 0, "System message"},
        {0xF1, 0, 0, "System message"},
        {0xFD, 0, 0, "System message"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MidiMessageText(c.status, c.data1, c.data2), c.text) << std::hex << c.status;
}

// Of controllers 0..127, 39 have a name but only 38 names are distinct, because one name is
// shared; the cases above show "Portamento" at both 65 and 84. Numbers outside 0..127 get no name,
// and MidiControllerText then falls back to the CC#n (hex) form.
TEST(MidiControllerName, NamesThirtyNineControllersOnly)
{
    std::set<wxString> names;
    int named = 0;
    for (int n = 0; n < 128; ++n) {
        const wxString name = MidiControllerName(n);
        if (!name.empty()) {
            ++named;
            names.insert(name);
        }
    }
    EXPECT_EQ(named, 39);
    EXPECT_EQ(names.size(), 38u);
    EXPECT_EQ(MidiControllerName(0), "Bank Select MSB");
    EXPECT_EQ(MidiControllerName(127), "POLY");
    EXPECT_EQ(MidiControllerName(200), "");
    EXPECT_EQ(MidiControllerName(-1), "");
    EXPECT_EQ(MidiControllerText(200), "CC#200 (C8)");
    EXPECT_EQ(MidiControllerText(7), "Volume");
}

} // namespace
