/*
 * Checks how MIDI port names are shaped for display and matching. ALSA's trailing " client:port"
 * numbers are stripped. Names that repeat after stripping are numbered from 2. A name is looked up
 * by index. The program's own ports are recognised, and ports are matched by name between two
 * scans.
 */
#include "platform/MidiDeviceNames.h"

#include <gtest/gtest.h>

namespace {

TEST(MidiDeviceNames, StripsOnlyAlsasTrailingClientAndPortNumbers)
{
    // Only a space followed by digits, a colon and digits at the very end is stripped. A missing
    // space, a missing port number, a non-digit or a name made only of the numbers leaves the text
    // whole.
    const struct {
        const char* system;
        const char* stripped;
    } cases[] = {
        {"Keyboard 24:0", "Keyboard"},
        {"Midi Through:Midi Through Port-0 14:0", "Midi Through:Midi Through Port-0"},
        {"USB Organ:USB Organ MIDI 2 128:10", "USB Organ:USB Organ MIDI 2"},
        // JACK names and names that only look alike stay as they are.
        {"system:midi_capture_1", "system:midi_capture_1"},
        {"Keyboard24:0", "Keyboard24:0"},
        {"Keyboard 24:", "Keyboard 24:"},
        {"Keyboard :0", "Keyboard :0"},
        {"Keyboard 2x:0", "Keyboard 2x:0"},
        {"24:0", "24:0"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StripMidiPortNumbers(c.system), wxString(c.stripped)) << c.system;
}

// The first of a name keeps it; later ones get 2, then 3. Each name is counted on its own, so
// "Pelmora" style repeats of Pedal and Keyboard both become 2.
TEST(MidiDeviceNames, NumbersRepeatedNamesAfterStripping)
{
    const struct {
        std::vector<wxString> system;
        std::vector<wxString> names;
    } cases[] = {
        {{"Keyboard", "Keyboard", "Keyboard"}, {"Keyboard", "Keyboard2", "Keyboard3"}},
        // Two devices of one kind differ only in ALSA's numbers.
        {{"Keyboard 20:0", "Keyboard 24:0"}, {"Keyboard", "Keyboard2"}},
        {{"Pedal", "Keyboard", "Pedal", "Keyboard 28:0"}, {"Pedal", "Keyboard", "Pedal2", "Keyboard2"}},
        {{"Swell"}, {"Swell"}},
        {{}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecorateMidiDeviceNames(c.system), c.names);
}

TEST(MidiDeviceNames, NameOutsideTheListIsEmpty)
{
    const std::vector<wxString> names = DecorateMidiDeviceNames({"Great", "Swell"});
    EXPECT_EQ(MidiDeviceName(names, 0), "Great");
    EXPECT_EQ(MidiDeviceName(names, 1), "Swell");
    // An index below zero or past the end gives an empty name.
    EXPECT_EQ(MidiDeviceName(names, -1), "");
    EXPECT_EQ(MidiDeviceName(names, 2), "");
}

// A port is the program's own when it starts with the program name, optionally followed by a dash
// and one or more digits, and then a colon. A longer word, a bare name or the name elsewhere does
// not count, and an empty program name never matches.
TEST(MidiDeviceNames, RecognisesTheProgramsOwnPorts)
{
    const struct {
        const char* system;
        bool own;
    } cases[] = {
        {"Pelmora:MIDI out", true},
        {"Pelmora-01:MIDI out", true},
        {"Pelmora-12:MIDI in 129:0", true},
        {"Pelmora", false},
        {"Pelmora-:MIDI out", false},
        {"Pelmora-1x:MIDI out", false},
        {"PelmoraX:MIDI out", false},
        {"Pelmora Keys:MIDI 1", false},
        {"system:Pelmora", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsOwnMidiPort(c.system, "Pelmora"), c.own) << c.system;
    EXPECT_FALSE(IsOwnMidiPort("Pelmora:MIDI out", ""));
}

// Each name in the later list gets the index of the same name in the earlier list, or -1 if none
// is left. Each earlier entry is used once, in order: {"K"} against {"K","K"} gives {0,-1}.
TEST(MidiDeviceNames, APortKeepsItsPlaceByNameAcrossTwoLooks)
{
    const struct {
        std::vector<wxString> before, after;
        std::vector<int> match;
    } cases[] = {
        {{"A", "B"}, {"A", "B"}, {0, 1}},
        {{"A", "B"}, {"B"}, {1}},
        {{"B"}, {"A", "B", "C"}, {-1, 0, -1}},
        {{"K", "K", "P"}, {"P", "K"}, {2, 0}},
        {{"K"}, {"K", "K"}, {0, -1}},
        {{}, {"A"}, {-1}},
        {{"A"}, {}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchMidiPorts(c.before, c.after), c.match) << c.after.size();
}

} // namespace
