/*
 * Describes the 48 MIDI-assignable functions from one table indexed by their stored number, giving
 * name, settings page, display row, default event and range flag. A second table, built at compile
 * time from the row column, maps display rows back to functions, and a static check rejects any
 * table in which some row is not used. The event-type helpers build the selector choices for a
 * listen kind from fixed status codes and name them by their message nibble; MidiEventTypeText
 * looks an event up in those same choices.
 */
#include "foundation/MidiFunctionName.h"

#include <wx/intl.h>

#include <array>

namespace {

// Pages of the MIDI settings dialog.
constexpr int ManualPage = 1;
constexpr int CrescendoPage = 2;
constexpr int EnclosurePage = 4;
constexpr int SetzerPage = 8;

// One entry of the function table; page is one of the page bits above.
struct MidiFunctionInfo {
    const char* name;
    int page;
    int row; // place in the settings dialogs' lists
    // (status << 8) | data byte, so 0xC400 is program change 0 on channel 5; 0 binds nothing.
    int32_t defaultEvent;
    bool range;
};

// In stored order: the index is the number formatted into the settings keys.
// By the defaults channel 5 carries the Setzer steps and the command channel, so
// the manuals use channels 1 to 4, 6 and 7.
constexpr MidiFunctionInfo functions[MidiFunctionTotal] = {
    {"Prev Setzer", SetzerPage, 18, 0xC400, false}, // program 0 on channel 5
    {"Next Setzer", SetzerPage, 19, 0xC401, false}, // program 1 on channel 5
    {"Encl. 1", EnclosurePage, 7, 0xB001, true},    // controller 1 on channel 1
    {"Encl. 2", EnclosurePage, 8, 0xB101, true},    // controller 1 on channel 2
    {"Encl. 3", EnclosurePage, 9, 0, true},
    {"Encl. 4", EnclosurePage, 10, 0, true},
    {"Encl. 5", EnclosurePage, 11, 0, true},
    {"Encl. 6", EnclosurePage, 12, 0, true},
    {"Manual 0 (Ped)", ManualPage, 0, 0x9000, true},
    {"Manual 1 (Main)", ManualPage, 1, 0x9100, true},
    {"Manual 2 (Enclos.)", ManualPage, 2, 0x9200, true},
    {"Manual 3 (Positiv)", ManualPage, 3, 0x9300, true},
    {"Manual 4 (Solo)", ManualPage, 4, 0x9500, true},
    {"Manual 5 (Echo)", ManualPage, 5, 0x9600, true},
    {"Command channel", ManualPage, 6, 0x9400, false},
    {"Setzer SET", SetzerPage, 20, 0, false},
    {"Setzer number input", SetzerPage, 21, 0, false},
    {"Setzer 0 digit", SetzerPage, 28, 0, false},
    {"Setzer 1 digit", SetzerPage, 29, 0, false},
    {"Setzer 2 digit", SetzerPage, 30, 0, false},
    {"Setzer 3 digit", SetzerPage, 31, 0, false},
    {"Setzer 4 digit", SetzerPage, 32, 0, false},
    {"Setzer 5 digit", SetzerPage, 33, 0, false},
    {"Setzer 6 digit", SetzerPage, 34, 0, false},
    {"Setzer 7 digit", SetzerPage, 35, 0, false},
    {"Setzer 8 digit", SetzerPage, 36, 0, false},
    {"Setzer 9 digit", SetzerPage, 37, 0, false},
    {"Crescendo", CrescendoPage, 15, 0xB002, true}, // controller 2 on channel 1
    {"Cresc-off", CrescendoPage, 17, 0, false},
    {"Cresc SET", CrescendoPage, 16, 0, false},
    {"Setzer +1", SetzerPage, 22, 0, false},
    {"Setzer +10", SetzerPage, 23, 0, false},
    {"Setzer +100", SetzerPage, 24, 0, false},
    {"Setzer -1", SetzerPage, 25, 0, false},
    {"Setzer -10", SetzerPage, 26, 0, false},
    {"Setzer -100", SetzerPage, 27, 0, false},
    {"Main reg. (C)", SetzerPage, 38, 0, false},
    {"General Clear (GC)", SetzerPage, 39, 0, false},
    {"Setzer A block", SetzerPage, 40, 0, false},
    {"Setzer B block", SetzerPage, 41, 0, false},
    {"Setzer C block", SetzerPage, 42, 0, false},
    {"Setzer D block", SetzerPage, 43, 0, false},
    {"Setzer E block", SetzerPage, 44, 0, false},
    {"Setzer F block", SetzerPage, 45, 0, false},
    {"Setzer G block", SetzerPage, 46, 0, false},
    {"Setzer H block", SetzerPage, 47, 0, false},
    {"Main volume", ManualPage, 13, 0, true},
    {"Finetune", ManualPage, 14, 0, true},
};

// The function at each display row, the inverse of the row column; -1 marks a
// row no function claims, which the check below rules out.
constexpr std::array<int, MidiFunctionTotal> FunctionsByRow()
{
    // Every slot starts at -1, so a row left unclaimed stays visible to RowsArePermutation.
    std::array<int, MidiFunctionTotal> byRow{};
    for (int& f : byRow)
        f = -1;
    for (int n = 0; n < MidiFunctionTotal; ++n)
        byRow[static_cast<size_t>(functions[n].row)] = n;
    return byRow;
}

constexpr std::array<int, MidiFunctionTotal> functionAtRow = FunctionsByRow();

constexpr bool RowsArePermutation()
{
    for (int f : functionAtRow)
        if (f < 0)
            return false;
    return true;
}
static_assert(RowsArePermutation(), "every display row shows exactly one function");

bool InTable(int n)
{
    return n >= 0 && n < MidiFunctionTotal;
}

} // namespace

wxString MidiFunctionName(int n)
{
    if (!InTable(n))
        return wxString::Format(_("Bad index: %d"), n);
    return wxGetTranslation(functions[n].name);
}

int MidiFunctionPage(int n)
{
    return InTable(n) ? functions[n].page : 0;
}

int MidiFunctionAtRow(int row)
{
    // Rows outside 0..47 pass through unchanged, as MidiFunctionRow does for function numbers.
    return InTable(row) ? functionAtRow[static_cast<size_t>(row)] : row;
}

int MidiFunctionRow(int n)
{
    return InTable(n) ? functions[n].row : n;
}

int32_t MidiFunctionDefaultEvent(int n)
{
    return InTable(n) ? functions[n].defaultEvent : 0;
}

bool MidiFunctionHasRange(int n)
{
    return InTable(n) && functions[n].range;
}

wxString MidiEventTypeName(int status)
{
    if (status < 0x80 || status > 0xFF)
        return _("(nothing)");
    // Masking off the channel nibble names 0x93 the same as 0x90.
    switch (status & 0xF0) {
    case 0x80:
        return _("8x Note Off");
    case 0x90:
        return _("9x Note On");
    case 0xA0:
        return _("Ax Pressure");
    case 0xB0:
        return _("Bx Controller");
    case 0xC0:
        return _("Cx Program Change");
    default:
        return wxString::Format(_("%02X ??"), status);
    }
}

MidiEventTypeList BuildMidiEventTypeList(int kind)
{
    // Each code is a status byte with channel 0 shifted left by 8 and data 0; 0 stands for no
    // event.
    static constexpr int32_t controller[] = {0, 0xB000};
    static constexpr int32_t note[] = {0, 0x9000};
    static constexpr int32_t every[] = {0, 0x9000, 0xB000, 0xC000};
    const int32_t* codes = every;
    int count = 4;
    if (kind == 0) {
        codes = controller;
        count = 2;
    } else if (kind == 1 || kind == 6) {
        codes = note;
        count = 2;
    }
    MidiEventTypeList list;
    for (int i = 0; i < count; ++i) {
        list.codes[i] = codes[i];
        // Shifting back gives the status byte: 0xB000 becomes 0xB0, "Bx Controller", and 0 falls
        // below 0x80 and reads "(nothing)".
        list.texts[i] = MidiEventTypeName(codes[i] >> 8);
    }
    list.count = count;
    return list;
}

wxString MidiEventTypeText(int event, int kind)
{
    // Only the type nibble is compared, so channel and data are ignored: 0x9342 with kind 1
    // matches 0x9000 and gives "9x Note On", while with kind 0 nothing matches and the result is
    // empty.
    const int32_t type = event & 0xF000;
    const MidiEventTypeList list = BuildMidiEventTypeList(kind);
    for (int i = 0; i < list.count; ++i)
        if (list.codes[i] == type)
            return list.texts[i];
    return wxString();
}

wxString MidiChannelText(int event)
{
    if (event == 0)
        return wxString();
    // Bits 8 to 11 hold the channel nibble, so 0x9500 gives (5 & 15) + 1 = "6". Any non-zero word
    // gets a channel, even one whose type is nothing.
    return wxString::Format("%d", ((event >> 8) & 15) + 1);
}

int MidiFunctionListenKind(int n)
{
    if (n < 0 || n >= MidiFunctionTotal)
        return n;
    // The ranges follow the table: 2 to 7 are the enclosures, 8 to 13 the manuals, 16 to 26 the
    // Setzer number input and digits.
    if (n >= 2 && n <= 7)
        return ListenController;
    if (n >= 8 && n <= 13)
        return ListenManual;
    if (n == 14)
        return ListenChannel;
    if (n >= 16 && n <= 26)
        return ListenDigit;
    // 27 is the crescendo, 46 and 47 the main volume and fine tuning.
    if (n == 27 || n == 46 || n == 47)
        return ListenController;
    // 30 to 45 are the Setzer steps, main registration, General Clear and the block buttons.
    if (n >= 30 && n <= 45)
        return ListenButton;
    return ListenTrigger; // 0, 1, 15, 28, 29
}
