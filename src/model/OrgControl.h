#pragma once
// The base classes of every console object. OrgControl gives all of them one
// vocabulary of virtual operations (switching, context menus, MIDI settings,
// structure-change notices); OrgDispControl adds what a control shown on the
// console needs (text style, rectangle, position, caption, MIDI assignment,
// per-layout displayed flags); OrgPosable keeps a stored position per console
// layout; OrgPushable can be pushed. OrgDrawstop (OrgDrawstop.h) builds on them.
//
// Fields are public and named as the rest of the program uses them; they are
// declared in the order that the copy operations copy them.
#include "model/OrgRelaxed.h"
#include "model/OrgFont.h"
#include "model/OrgGeometry.h"
#include "model/StructureRef.h"

#include <wx/string.h>

#include <cstdint>
#include <memory>
#include <vector>

class OrgCanvas;
class wxWindow;
struct OrgIniValues;

// A stored position: grid row and column (drawstops, push buttons) or y and x
// in pixels (labels).
struct OrgCell {
    int row = 0;
    int column = 0;
};

class OrgControl {
public:
    // Bits of `flags`.
    static constexpr uint32_t FlagDraggable = 1;   // movable to another cell in the editor
    static constexpr uint32_t FlagResizable = 2;   // its border can be dragged
    static constexpr uint32_t FlagRedrawOnClick = 4;

    OrgControl();
    // A copy has every field of the original but a lifetime of its own, so
    // redraw notices of the original never reach the copy.
    OrgControl(const OrgControl& other);
    OrgControl& operator=(const OrgControl& other);
    virtual ~OrgControl();

    // Opens the control's MIDI settings dialog; true when the user confirmed.
    virtual bool EditMidiSettings();
    // The control is drawn on the console now.
    virtual bool IsVisible() const;
    // A mouse click on the console; the panel keeps the result as the pressed state.
    virtual bool Click();
    // Brings a two-state control into the given state.
    virtual void SetOn(bool on);
    // Pops up the control's menu over `window` (the console panel when null).
    virtual void ShowContextMenu(wxWindow* window);
    // A structure-change notice; `second` is given only by codes that name two
    // objects, `names` is extended by query codes. Every handler answers 1.
    virtual int32_t OnStructureChange(uint32_t code, const StructureRef* first,
                                      const StructureRef* second, wxString* names);
    virtual int GetMaxValue() const;
    // The value the control's pictures on a bitmap panel show: `value` here.
    // A lamp answers what it shows now, not what its last paint sent.
    virtual int32_t GetShownValue() const { return value; }
    // The file of the control's own picture.
    virtual wxString GetImageFile() const;

    // `Name`, and `number` from the digits that end the section name.
    void ReadName(OrgIniValues& values, const wxString& section);
    void WriteName(OrgIniValues& writer, const wxString& section) const;
    // Writes nothing: for a skin-panel object without a name.
    void WriteNoName(OrgIniValues& writer, const wxString& section, int unused) const;
    // The name on one line: line breaks, tabs, "|", "\" and "_" become blanks,
    // runs of blanks one blank. Leading and trailing blanks stay.
    wxString GetPlainName() const;
    // The value of the decimal digits that end a section name; 0 when its last
    // character is no digit.
    static int32_t NumberFromSectionName(const wxString& section);

    // Weakly tracks this object's lifetime (for redraw notices).
    std::weak_ptr<const void> Life() const { return life_; }

    uint32_t flags = 0;  // FlagDraggable | FlagResizable | FlagRedrawOnClick
    int32_t number = 0;  // the number of the control's definition section
    wxString name;
    // Class-specific: drawstops keep the lamp state last sent in the low byte,
    // enclosures their position. The renderer reads it while the GUI writes.
    OrgRelaxed<int32_t> value = 0;

private:
    std::shared_ptr<const int> life_;
};

class OrgDispControl : public OrgControl, public OrgFont {
public:
    // Context-menu command ids.
    static constexpr int MenuMidiSettings = 1001;
    static constexpr int MenuShortcut = 1002;
    static constexpr int MenuIntonation = 1003;

    OrgDispControl();
    OrgDispControl(const OrgDispControl& other) = default;
    OrgDispControl& operator=(const OrgDispControl& other) = default;
    ~OrgDispControl() override;

    // Displayed and the console panel is not in its compact view.
    bool IsVisible() const override;
    // Codes 19 to 22 on the displayed flags.
    int32_t OnStructureChange(uint32_t code, const StructureRef* first,
                              const StructureRef* second, wxString* names) override;

    // Draws the control onto `canvas` (which copies its rectangle on to the
    // window when it has one); without a canvas it is a hit test of (x, y).
    virtual bool Paint(int x, int y, OrgCanvas* canvas) = 0;
    virtual OrgRect16 GetRect() const;
    // Recomputes `rect` from the stored position and the console layout.
    virtual void UpdateRect();
    // Inside GetRect: left and top edges included, right and bottom excluded.
    virtual bool HitTest(int x, int y) const;
    virtual OrgCell PixelToCell(int x, int y) const;
    virtual OrgPixel CellToPixel(int row, int column) const;
    // The own face when set, else the organ's DispControlLabelFont.
    wxString GetFontName() const override;
    virtual void SavePosition();
    virtual void RestorePosition();
    // Drag and drop in the editor: moves to the cell under a console point.
    virtual bool MoveToPixel(int x, int y);
    // Places the control from editor values; width and height are ignored here.
    virtual void SetGeometry(int x, int y, int width, int height);
    virtual void SetPosition(int row, int column);
    // Sizes the per-layout data to n layouts; `displayed`, `row` and `column` stay.
    virtual void SetLayoutCount(int n);
    // True when another displayed control occupies the same position and the
    // user did not choose to continue.
    virtual bool CheckPositionConflict(bool quiet);
    virtual void EditIntonation();
    virtual void EditShortcut();
    virtual void SpareHook(int a, int b, int c);
    virtual void OnMenuCommand(int id);
    virtual void ShowShortcutDialog();
    // Forgets the MIDI assignment; `feedback` (and a drawstop's `hidden`) stay.
    virtual void ClearMidiSettings();

    // The common keys: Name, ShortcutKey, Displayed per layout, the text style.
    void ReadDefinition(OrgIniValues& values, const wxString& section);
    void WriteDefinition(OrgIniValues& writer, const wxString& section);
    void WriteShortcutKey(OrgIniValues& writer, bool overBase, const wxString& section) const;

    bool displayed = false;   // shown in the current layout (its bit of displayedPerLayout)
    int16_t manualIndex = -1; // the division; -1 none
    int16_t shortcutKey = 0;  // PC keyboard code 0..255, 0 none
    OrgRect16 rect;           // (0, 0, 1, 1) until UpdateRect
    int16_t row = 1;          // the current layout's stored position
    int16_t column = 1;
    int16_t savedRow = 0;     // SavePosition, before a drag
    int16_t savedColumn = 0;
    wxString caption;         // the face text; LF breaks a line, CR half a line
    int16_t midiKey = 0;      // note, controller or program number 0..127
    int16_t midiKey2 = 0;     // switch-off number; 255 none
    int16_t midiChannel = 0;  // 1..16
    uint16_t midiType = 0;    // 0x90 note, 0xB0 controller, 0xC0 program change, 0 none
    bool midiInvert = false;  // a value of 0 counts as "on"
    int16_t feedback = 0;     // lamp: (channel << 8) | note, channel from 0; 0 none
    std::vector<bool> displayedPerLayout; // one bit per console layout
};

class OrgPosable : public OrgDispControl {
public:
    OrgPosable() = default;
    OrgPosable(const OrgPosable& other) = default;
    OrgPosable& operator=(const OrgPosable& other) = default;
    ~OrgPosable() override;

    // Codes 19 to 22 on the displayed flags and the positions.
    int32_t OnStructureChange(uint32_t code, const StructureRef* first,
                              const StructureRef* second, wxString* names) override;
    // Also stores the position for the current layout.
    void SetPosition(int row, int column) override;
    void SetLayoutCount(int n) override;

    std::vector<int16_t> layoutRows;    // `row` per console layout
    std::vector<int16_t> layoutColumns; // `column` per console layout
};

class OrgPushable : public OrgPosable {
public:
    OrgPushable() = default;
    OrgPushable(const OrgPushable& other) = default;
    OrgPushable& operator=(const OrgPushable& other) = default;
    ~OrgPushable() override;

    void EditShortcut() override;
    virtual bool CanPush() const;
    virtual void Push();
};

// The index of the current console layout, or 0 without an organ.
int CurrentLayoutIndex();
// The organ's number of console layouts, or 0 without an organ.
int OrganLayoutCount();
