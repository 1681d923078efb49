#pragma once
// A push button: a circular console button with a lamp that acts when it is
// clicked or matched by MIDI. Reversible pistons and the registration buttons
// derive from it; what a button does is its Operate.
//
// Its stored position is a cell of the console's button grid: columns
// 1..DispButtonCols, 44 pixels apart; rows 0..98 belong to the manual of that
// index (rows above LastManual lie above the manual stack), row 99 is a second
// row at the pedal's pistons, rows 100 and up are the extra button rows.
#include "model/OrgControl.h"

#include <wx/string.h>

#include <cstdint>
#include <utility>
#include <vector>

class OrgPushbutton : public OrgPushable {
public:
    static constexpr int Size = 32;       // every button is a 32 x 32 square
    static constexpr int ColumnStep = 44; // pixels between grid columns
    static constexpr int ExtraRowStep = 40;
    static constexpr int PedalSecondRow = 99;
    static constexpr int ExtraRowBase = 100;
    static constexpr int MidiNote = 0x90;
    static constexpr int MidiController = 0xB0;
    static constexpr int MidiProgramChange = 0xC0;
    static constexpr int NoValueByte = 255; // MatchesMidi: a message without a value byte

    // Image 1, label on the right, lamp off, one position per layout of the
    // loaded organ.
    OrgPushbutton();
    OrgPushbutton(const OrgPushbutton& other) = default;
    OrgPushbutton& operator=(const OrgPushbutton& other) = default;
    ~OrgPushbutton() override;

    // OrgControl
    // The MIDI settings dialog; true when the user confirmed it.
    bool EditMidiSettings() override;
    // Displayed, placed away from the top and left edges and, with NoIMB,
    // in an extra row.
    bool IsVisible() const override;
    // The lamp as it is now.
    int32_t GetShownValue() const override { return lit ? 1 : 0; }
    // Operate(0).
    bool Click() override;
    void ShowContextMenu(wxWindow* window) override;

    // OrgDispControl
    // Sends a pending lamp change as MIDI feedback first, then draws the
    // button (answers false) or, without `dc`, tests whether (x, y) lies on
    // its disc.
    bool Paint(int x, int y, OrgCanvas* canvas) override;
    // The rectangle on the own grid cell (kept in the compact view), 32 x 32.
    void UpdateRect() override;
    // The grid cell whose square holds the point; (0, 0) for none.
    OrgCell PixelToCell(int x, int y) const override;
    // The top-left pixel of a grid cell.
    OrgPixel CellToPixel(int row, int column) const override;
    // While the editor is open, its push-button position check; else false.
    bool CheckPositionConflict(bool quiet) override;

    // What the button does; nothing here.
    virtual void Operate(int argument);
    // The context menu's items (command id, translated text) in menu order;
    // none means no menu.
    virtual std::vector<std::pair<int, wxString>> ContextMenuItems() const;

    // The compact console's placement: false when hidden or when `row` >= 0
    // is not the button's own row; otherwise places it at (x, y + 5).
    bool LayoutInRow(int x, int y, int row);
    // Whether a MIDI message with this first and second data byte (255 for a
    // message of two bytes) operates the button. The channel is the caller's.
    bool MatchesMidi(int number, int value) const;
    // Asks the console panel to repaint the button (and so send its lamp).
    void PostRedraw();

    // The push-button keys of a definition section (the subclass reads its
    // own keys first).
    void ReadDefinition(OrgIniValues& values, const wxString& section);
    void WriteDefinition(OrgIniValues& writer, const wxString& section);
    // The MIDI assignment and shortcut in the settings section `prefix` +
    // the control's number.
    void WriteMidiSettings(OrgIniValues& writer, bool overBase, const wxString& prefix) const;
    // The same into the section named `section` as it stands.
    void WriteMidiSettingsIn(OrgIniValues& writer, bool overBase, const wxString& section) const;

    int16_t imageNum = 1;     // pair of button images 1..14
    bool labelOnLeft = false; // DispKeyLabelOnLeft
    bool lit = false;         // the lamp
};
