/*
 * Places, draws and saves a round console push button. CellToPixel turns the stored grid cell into
 * a pixel origin from the model's manual piston rows and the grid hooks. PixelToCell reverses that
 * by scanning cells, and UpdateRect applies it except in the compact view, where LayoutInRow
 * places the button. Paint first sends any pending lamp change as MIDI feedback, then either draws
 * the button or hit-tests its disc. Click and MatchesMidi lead to Operate, which subclasses
 * override. ReadDefinition and WriteDefinition map per-layout positions and the MIDI assignment to
 * definition keys, with a program change stored as its number plus one.
 */
#include "combination/OrgPushbutton.h"

#include "model/OrgFrameLink.h"
#include "combination/OrgCombinationHooks.h"
#include "model/ConsolePanelLink.h"
#include "foundation/DispKeyTable.h"
#include "combination/OrgCombinationModel.h"
#include "foundation/OrgConfig.h"
#include "foundation/OrgIniValues.h"
#include "foundation/MidiOutput.h"
#include "model/OrgCanvas.h"
#include "model/OrgControlHooks.h"
#include "model/OrgRedrawSink.h"
#include "foundation/MidiFunctionName.h"
#include "model/MIDIListenRunner.h"
#include "model/OrgEngineLink.h"

#include <wx/intl.h>

#include <algorithm>

namespace {

// Rows 0..16 can hold a manual's buttons; the pixel scan tries all of them.
constexpr int ManualRowsScanned = 17;
// Vertical pixels between manual rows that have no manual of their own. With LastManual 3, row 5
// lands at manualStackTop + 37 - 144, two steps above the stack.
constexpr int ManualStackStep = 72;

// With no combination model loaded this is 0, so PixelToCell scans only row 99 and ReadDefinition
// caps rows at 99.
int ExtraButtonRows()
{
    return theOrganCombination != nullptr ? theOrganCombination->DispExtraButtonRows : 0;
}

// With no combination model loaded this is 0, so PixelToCell tests no columns and finds no cell.
int ButtonColumns()
{
    return theOrganCombination != nullptr ? theOrganCombination->DispButtonCols : 0;
}

} // namespace

// Buttons start draggable and redrawn on click, with one position slot per layout of the loaded
// organ.
OrgPushbutton::OrgPushbutton()
{
    flags = FlagDraggable | FlagRedrawOnClick;
    OrgPosable::SetLayoutCount(OrganLayoutCount());
}

OrgPushbutton::~OrgPushbutton() = default;

// ---------------------------------------------------------------------------
// Grid

OrgPixel OrgPushbutton::CellToPixel(int cellRow, int cellColumn) const
{
    // The grid hook supplies the left edge, the top of the extra rows, the right jamb offset and
    // the top of the manual stack; every pixel below is derived from these.
    const OrgButtonGrid& grid = CombinationHooks().grid;
    const OrgCombinationModel* organ = theOrganCombination;
    const bool noCPanel = organ != nullptr && organ->NoCPanel;
    const bool noIMB = organ != nullptr && organ->NoIMB;
    OrgPixel p;
    // Columns are 1-based; column 3 gives grid.left + 6 + 88.
    p.x = grid.left + 6 + ColumnStep * (cellColumn - 1);
    // Extra rows count up from 100; row 101 gives extraRowsTop + 5 + 40.
    if (cellRow >= ExtraRowBase) {
        p.y = grid.extraRowsTop + 5 + ExtraRowStep * (cellRow - ExtraRowBase);
        // Extra rows move to the right jamb only when both the console panel and the manual
        // pistons are absent.
        if (noCPanel && noIMB)
            p.x += grid.rightJambOffset;
    } else {
        if (noCPanel)
            p.x += grid.rightJambOffset;
        // Row 99 shares the pedal's (manual 0) vertical position; only the optional 22-pixel
        // offset below tells it apart.
        const int m = cellRow == PedalSecondRow ? 0 : cellRow;
        const int lastManual = organ != nullptr ? organ->LastManual : 0;
        // A manual that exists takes its own pistons' top plus 5; rows past LastManual or 7 fall
        // back to the stack formula.
        if (m <= lastManual && m >= 0 && m < 7 && organ != nullptr)
            p.y = organ->Manuals[m].pistonsTop + 5;
        else
            p.y = grid.manualStackTop + 37 - ManualStackStep * (m - lastManual);
        // The extra pedal row flag moves row 0 down one extra-row step (40 pixels); the offset
        // flag instead shifts row 99 left by 22.
        if (organ != nullptr && organ->DispExtraPedalButtonRow && cellRow == 0)
            p.y += ExtraRowStep;
        else if (organ != nullptr && organ->DispExtraPedalButtonRowOffset &&
                 cellRow == PedalSecondRow)
            p.x -= 22;
    }
    // With the label on the right (the default) the button sits 13 pixels further left.
    if (!labelOnLeft)
        p.x -= 13;
    return p;
}

OrgCell OrgPushbutton::PixelToCell(int x, int y) const
{
    const int columns = ButtonColumns();
    // Tests each column of one row against the 32 x 32 square at CellToPixel; the first column
    // that holds the point wins.
    const auto hit = [&](int cellRow, OrgCell& cell) {
        for (int c = 1; c <= columns; ++c) {
            const OrgPixel p = CellToPixel(cellRow, c);
            if (x >= p.x && x <= p.x + Size - 1 && y >= p.y && y <= p.y + Size - 1) {
                cell = OrgCell{cellRow, c};
                return true;
            }
        }
        return false;
    };
    OrgCell cell;
    // Manual rows 0..16 are searched only when the console panel is present or no model is loaded.
    if (theOrganCombination == nullptr || !theOrganCombination->NoCPanel)
        for (int r = 0; r < ManualRowsScanned; ++r)
            if (hit(r, cell))
                return cell;
    // Scans row 99 and then extra rows 100..99+ExtraButtonRows().
    for (int r = PedalSecondRow; r <= PedalSecondRow + ExtraButtonRows(); ++r)
        if (hit(r, cell))
            return cell;
    // Column 0 is never a grid column, so (0, 0) means no cell.
    return OrgCell{0, 0};
}

void OrgPushbutton::UpdateRect()
{
    // The compact console places the buttons itself (LayoutInRow).
    if (!IsConsoleCompactView()) {
        const OrgPixel p = CellToPixel(row, column);
        rect.x = static_cast<int16_t>(p.x);
        rect.y = static_cast<int16_t>(p.y);
    }
    rect.width = Size;
    rect.height = Size;
}

bool OrgPushbutton::LayoutInRow(int x, int y, int inRow)
{
    if (!displayed)
        return false;
    if (inRow >= 0 && row != inRow)
        return false;
    // A negative inRow accepts any row; the 5-pixel drop matches the inset CellToPixel adds.
    rect.x = static_cast<int16_t>(x);
    rect.y = static_cast<int16_t>(y + 5);
    // Sets the 32-pixel size; in the compact view UpdateRect leaves the position just assigned
    // alone.
    UpdateRect();
    return true;
}

bool OrgPushbutton::IsVisible() const
{
    // A zero or negative coordinate means the button has not been placed yet.
    if (!displayed || rect.x <= 0 || rect.y <= 0)
        return false;
    // Without the manual pistons only the extra rows are shown.
    return theOrganCombination == nullptr || !theOrganCombination->NoIMB || row >= ExtraRowBase;
}

bool OrgPushbutton::CheckPositionConflict(bool quiet)
{
    const auto& check = CombinationHooks().checkPushbuttonPosition;
    // With no check hook installed, no conflict is reported.
    return check ? check(*this, quiet) : false;
}

// ---------------------------------------------------------------------------
// Painting, clicks, lamps

bool OrgPushbutton::Paint(int x, int y, OrgCanvas* canvas)
{
    // The lamp goes out on MIDI with the first paint or hit test after a change.
    if (lit != (value != 0)) {
        // `value` holds the last lamp state sent, so each change goes out once, even when the
        // button is hidden or only hit-tested.
        SendFeedback(feedback, lit);
        value = lit ? 1 : 0;
    }
    if (!IsVisible())
        return false;
    const OrgRect16 r = GetRect();
    if (canvas != nullptr) {
        canvas->RestoreBackground(r);
        // Images come in off/on pairs; imageNum 3 when lit selects index 2*2+1 = 5, and the clamp
        // keeps the index within 0..27.
        const int image = 2 * (std::clamp<int>(imageNum, 1, 14) - 1) + (lit ? 1 : 0);
        if (theOrganCombination != nullptr)
            canvas->DrawPicture(theOrganCombination->ButtonImages[image], r.x, r.y);
        canvas->DrawCaption(*this, caption, OrgBox{r.x + 1, r.y + 1, r.width - 1, r.height - 1});
        canvas->Present(OrgBox{r.x, r.y, r.width, r.height});
        return false;
    }
    // Hit test: a point outside the rectangle misses at once.
    if (x < r.x || x >= r.x + r.width || y < r.y || y >= r.y + r.height)
        return false;
    const int hw = r.width / 2;
    const int hh = r.height / 2;
    const int dx = r.x + hw - x;
    const int dy = r.y + hh - y;
    // The disc test for a 32 x 32 button is dx² + dy² <= 256 around the centre; the corner (r.x,
    // r.y) gives 256 + 256 = 512 and misses.
    return dx * dx + dy * dy <= hw * hh;
}

bool OrgPushbutton::Click()
{
    // Argument 0 is an ordinary press; the registration sets read a nonzero argument as "no
    // coupling".
    Operate(0);
    return true;
}

void OrgPushbutton::Operate(int) {}

void OrgPushbutton::PostRedraw()
{
    // The repaint goes through Paint, which also sends a pending lamp change as MIDI feedback.
    PostRedrawNotice(OrgRedrawKind::ButtonChanged, this);
}

bool OrgPushbutton::MatchesMidi(int number, int messageValue) const
{
    // Without an assignment a button answers no message: key 0 on the command
    // channel would otherwise catch every note 0.
    if (midiType == 0)
        return false;
    // Both bytes are reduced to 0..255, so midiKey is compared by its low byte.
    number &= 0xFF;
    messageValue &= 0xFF;
    const bool numberMatches = number == (midiKey & 0xFF);
    // A program change has no value byte, so the number alone decides.
    if (messageValue == NoValueByte && midiType == MidiProgramChange)
        return numberMatches;
    // Inverted buttons answer a zero value (such as a note-off velocity 0); others answer any
    // nonzero value. Note 60 at velocity 100 matches midiKey 60 when not inverted.
    return numberMatches && (midiInvert ? messageValue == 0 : messageValue != 0);
}

// ---------------------------------------------------------------------------
// Dialog and menu

bool OrgPushbutton::EditMidiSettings()
{
    // The dialog's event word holds the status nibble in bits 12..15, the channel in bits 8..11
    // and the key in the low byte.
    int event;
    if (midiType == MidiProgramChange) {
        // For a program change the channel bits come from the MIDI input group of the button's
        // manual, when that manual index is 0..6.
        event = 0xC000 + (midiKey & 0x7F);
        if (manualIndex >= 0 && manualIndex < 7 && theOrganCombination != nullptr)
            event |= MidiGroupWord(7 + theOrganCombination->Manuals[manualIndex].midiInput) & 0x0F00;
    } else {
        event = (midiKey & 0xFF) + midiType * 0x100;
    }
    // An explicit channel 1..16 replaces the channel bits. Note key 60 on channel 3: 0x903C
    // becomes 0x923C.
    if (midiChannel > 0)
        event = (event & ~0x0F00) | (((midiChannel - 1) & 0x0F) << 8);

    MIDIListenValues values;
    values.event = event;
    // The dialog receives the manual index in its value field.
    values.value = manualIndex;
    values.inverted = midiInvert;
    values.feedback = feedback;
    ConsolePanelLink* panel = GetConsolePanelLink();
    if (!ShowMIDIListenDialog(panel != nullptr ? panel->GetWindow() : nullptr,
                              GetPlainName() + _(" button settings"), ListenButton, values))
        return false;

    // Decoding reverses the packing: 0x923C gives type 0x90, key 60 and channel 2+1 = 3. The key
    // is masked to 0..127 here.
    const int w = values.event;
    midiType = static_cast<uint16_t>((w >> 8) & 0xF0);
    midiKey = static_cast<int16_t>(w & 0x7F);
    midiChannel = static_cast<int16_t>(((w >> 8) & 0x0F) + 1);
    midiInvert = values.inverted;
    feedback = static_cast<int16_t>(values.feedback);
    // Confirmed edits mark the organ as modified.
    if (OrgFrameLink* frame = GetOrgFrameLink())
        frame->SetModified(true, false);
    return true;
}

std::vector<std::pair<int, wxString>> OrgPushbutton::ContextMenuItems() const
{
    return {{MenuMidiSettings, _("&MIDI settings...")}, {MenuShortcut, _("&Shortcut...")}};
}

void OrgPushbutton::ShowContextMenu(wxWindow* window)
{
    ShowControlMenu(this, window, ContextMenuItems());
}

// ---------------------------------------------------------------------------
// Definition and settings keys

void OrgPushbutton::ReadDefinition(OrgIniValues& values, const wxString& section)
{
    // At least one layout slot is read, even when the organ defines none.
    const int layouts = std::max(1, OrganLayoutCount());
    OrgPosable::SetLayoutCount(layouts);
    // Rows may range over the manual rows, row 99 and every extra row the organ defines.
    const int lastRow = 99 + ExtraButtonRows();
    for (int i = 0; i < layouts; ++i) {
        layoutRows[i] = static_cast<int16_t>(
            values.ReadInteger(section, DispLayoutKey(DK_DispButtonRow, i), 0, lastRow, true));
        layoutColumns[i] = static_cast<int16_t>(
            values.ReadInteger(section, DispLayoutKey(DK_DispButtonCol, i), 1, ButtonColumns(), true));
    }
    // The current layout index is clamped into the slots just read, and that slot's cell becomes
    // the live position.
    const int current = std::clamp(CurrentLayoutIndex(), 0, layouts - 1);
    row = layoutRows[current];
    column = layoutColumns[current];

    imageNum = static_cast<int16_t>(values.ReadInteger(section, DispKey(DK_DispImageNum), 1, 14, false));
    labelOnLeft = values.ReadBoolean(section, DispKey(DK_DispKeyLabelOnLeft), false);
    const int program = values.ReadInteger(section, DispKey(DK_MIDIProgramChangeNumber), 0, 128, false);
    // midiKey2 keeps the raw program-change number as read, 0 when there is none.
    midiKey2 = static_cast<int16_t>(program);
    midiKey = static_cast<int16_t>(values.ReadInteger(section, DispKey(DK_MIDIKeyNumber), 0, 127, false));
    // A program-change number takes precedence over a key number: program 5 becomes midiKey 4 of
    // type program change.
    if (program > 0) {
        midiType = MidiProgramChange;
        midiKey = static_cast<int16_t>(program - 1);
    } else {
        // Key 0 with no program counts as no assignment, so MatchesMidi answers nothing.
        midiType = midiKey > 0 ? MidiNote : 0;
    }
    midiChannel = static_cast<int16_t>(values.ReadInteger(section, DispKey(DK_MIDIChannelNumber), 0, 16, false));
    midiInvert = values.ReadBoolean(section, DispKey(DK_MIDIInvert), false);
    feedback = static_cast<int16_t>(values.ReadInteger(section, DispKey(DK_MIDIFeedback), 0, 4223, false));
    // Channel 0 falls back to the command channel, stored 1-based.
    if (midiChannel == 0)
        midiChannel = static_cast<int16_t>(GetCommandChannel() + 1);
    // 4096 + n: note n on the default feedback channel.
    if (feedback > 4095) {
        const int channel = g_orgConfig != nullptr ? g_orgConfig->GetDefaultFBChannel() : 0;
        feedback = static_cast<int16_t>(channel * 256 + (feedback & 0xFF));
    }
    // The shared display-control keys are read after the push-button keys.
    OrgDispControl::ReadDefinition(values, section);
}

void OrgPushbutton::WriteDefinition(OrgIniValues& writer, const wxString& section)
{
    // The live position is copied into the current layout slot first, so a button moved in the
    // editor is saved where it now stands.
    const int current = CurrentLayoutIndex();
    if (current >= 0 && static_cast<size_t>(current) < layoutRows.size())
        layoutRows[current] = row;
    if (current >= 0 && static_cast<size_t>(current) < layoutColumns.size())
        layoutColumns[current] = column;
    // Only slots present in both lists are written.
    const size_t layouts = std::min(layoutRows.size(), layoutColumns.size());
    for (size_t i = 0; i < layouts; ++i) {
        writer.WriteInteger(section, DispLayoutKey(DK_DispButtonRow, static_cast<int>(i)), layoutRows[i],
                            NoIntegerDefault);
        writer.WriteInteger(section, DispLayoutKey(DK_DispButtonCol, static_cast<int>(i)),
                            layoutColumns[i], NoIntegerDefault);
    }
    writer.WriteInteger(section, DispKey(DK_DispImageNum), imageNum, 1);
    writer.WriteBoolean(section, DispKey(DK_DispKeyLabelOnLeft), labelOnLeft, false);
    const bool program = midiType == MidiProgramChange;
    // The inverse of ReadDefinition: a program change is written as number + 1 with key 0, and a
    // note as its key with program 0.
    writer.WriteInteger(section, DispKey(DK_MIDIProgramChangeNumber), program ? midiKey + 1 : 0, 0);
    writer.WriteInteger(section, DispKey(DK_MIDIKeyNumber), program ? 0 : midiKey, 0);
    writer.WriteInteger(section, DispKey(DK_MIDIChannelNumber), midiChannel, 0);
    writer.WriteBoolean(section, DispKey(DK_MIDIInvert), midiInvert, false);
    writer.WriteInteger(section, DispKey(DK_MIDIFeedback), feedback, 0);
    OrgDispControl::WriteDefinition(writer, section);
}

void OrgPushbutton::WriteMidiSettings(OrgIniValues& writer, bool overBase,
                                      const wxString& prefix) const
{
    // The section name is built from the prefix and the control's number.
    WriteMidiSettingsIn(writer, overBase, DispKey(DK_PrefixN, prefix, number));
}

void OrgPushbutton::WriteMidiSettingsIn(OrgIniValues& writer, bool overBase,
                                        const wxString& section) const
{
    const bool program = midiType == MidiProgramChange;
    writer.WriteIntegerOverBase(overBase, section, DispKey(DK_MIDIProgramChangeNumber),
                                program ? midiKey + 1 : 0, 0, 0);
    writer.WriteIntegerOverBase(overBase, section, DispKey(DK_MIDIKeyNumber), program ? 0 : midiKey,
                                0, 0);
    writer.WriteIntegerOverBase(overBase, section, DispKey(DK_MIDIChannelNumber), midiChannel, 0, 0);
    writer.WriteBooleanOverBase(overBase, section, DispKey(DK_MIDIInvert), midiInvert, false);
    writer.WriteIntegerOverBase(overBase, section, DispKey(DK_MIDIFeedback), feedback, 0, 0);
    // The shortcut key goes into the same section as the MIDI keys.
    WriteShortcutKey(writer, overBase, section);
}
