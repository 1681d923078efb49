#pragma once
// The 48 MIDI-assignable console functions: their names, the settings page that
// lists each, the order the settings dialogs show them in, their default events
// and which of them carry a value range. Also the texts of the MIDI event types
// that the event choices of the settings dialogs offer.
//
// None of these report errors: an index out of range gives a neutral answer.
#include <wx/string.h>

#include <cstdint>

constexpr int MidiFunctionTotal = 48;

// What a MIDI event of a control or function may be and which extra options
// its MIDI event dialog shows. The numbers are fixed: the openers and
// MidiFunctionListenKind exchange them.
enum MidiListenKind : int {
    ListenController = 0, // nothing or a controller; value range
    ListenManual = 1,     // nothing or a note; output port, MIDI out, key range
    ListenTrigger = 2,    // any offered type
    ListenChannel = 3,    // any offered type; no data
    ListenDrawstop = 4,   // any offered type; inverted state, switch-off rule, feedback
    ListenButton = 5,     // any offered type; inverted state, feedback; channel not typed
    ListenDigit = 6,      // nothing or a note; feedback
};

// "Encl. 1" for 2, "Manual 0 (Ped)" for 8, ...; "Bad index: %d" outside 0..47.
wxString MidiFunctionName(int n);

// The page bit of the MIDI settings dialog that lists function n: 1 manual
// page, 2 crescendo page, 4 enclosure page, 8 Setzer page; 0 outside 0..47.
int MidiFunctionPage(int n);

// The function shown at display row 0..47; any other row is returned unchanged.
int MidiFunctionAtRow(int row);

// The display row of function n; any other n is returned unchanged.
int MidiFunctionRow(int n);

// The event a function is bound to when nothing is stored: (status << 8) | data
// byte, 0 for none and outside 0..47.
int32_t MidiFunctionDefaultEvent(int n);

// Whether function n has a value range (min, max, down): the enclosures, the
// manual inputs, the crescendo, the main volume and the fine tuning.
bool MidiFunctionHasRange(int n);

// "9x Note On" for 0x90, "(nothing)" below 0x80 and above 0xFF, "%02X ??" from
// 0xD0 on. A status with a channel nibble is named by its message type.
wxString MidiEventTypeName(int status);

// The choices of one event-type selector. A value the caller owns.
struct MidiEventTypeList {
    wxString texts[4];
    // (status type with channel 0) << 8, data byte 0: 0, 0x9000, 0xB000, 0xC000.
    int32_t codes[4] = {};
    int32_t count = 0;
};

// The choices for the MIDI event dialog's kind: 0 (enclosures and the range
// functions other than the manuals) gives nothing or a controller, 1 (manuals)
// and 6 (Setzer number input and digits) nothing or a note, every other kind
// nothing, a note, a controller or a program change.
MidiEventTypeList BuildMidiEventTypeList(int kind);

// The text of the event's type as the listen kind offers it ("(nothing)" for
// every event whose type nibble is 0), or "" when the kind does not offer it.
wxString MidiEventTypeText(int event, int kind);

// The event's channel "1".."16"; "" for the event word 0 alone.
wxString MidiChannelText(int event);

// The listen kind of function n; any n outside 0..47 is returned unchanged.
int MidiFunctionListenKind(int n);
