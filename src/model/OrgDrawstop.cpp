/*
 * Implements the two-state console drawstop: it maps grid cells to pixels and back, hit-tests and
 * paints a face, and keeps a state byte of on, pending, crescendo, sounding and loaded bits. A
 * click, SetOn or an unlocked Operate goes through Push to SetState, which changes the on bit,
 * posts a redraw and relights the reversible pistons aimed at this drawstop. While ConsoleLocked
 * is set, Operate flips only the pending bit, and MatchesMidi decides from that bit which key
 * number switches the stop. Paint copies the crescendo step and Cresc-out flag into the state byte
 * under the MIDI lock, and sends feedback only when the lamp changes. ReadDefinition calls
 * ReadMidiSettings, which calls ReadCrescendoBits; the write side mirrors this, with the crescendo
 * mask stored as a 32-character text of steps.
 */
#include "model/OrgDrawstop.h"

#include "model/OrgFrameLink.h"
#include "model/ConsolePanelLink.h"
#include "foundation/DispKeyTable.h"
#include "model/OrgModel.h"
#include "foundation/OrgConfig.h"
#include "platform/OrgGlobals.h"
#include "foundation/OrgIniValues.h"
#include "foundation/MidiCriticalSection.h"
#include "foundation/MidiOutput.h"
#include "model/OrgCanvas.h"
#include "model/OrgControlHooks.h"
#include "model/OrgPistonLink.h"
#include "model/OrgRedrawSink.h"
#include "foundation/MidiFunctionName.h"
#include "model/MIDIListenRunner.h"

#include <wx/intl.h>

#include <algorithm>

// Shared by every drawstop: Operate and SetState test it to decide whether a change is applied or
// only recorded as pending.
bool ConsoleLocked = false;

namespace {

// A registered reset clears the lock, so a reset never leaves the console held back.
const OrgResetHook resetLock([] { ConsoleLocked = false; });

constexpr int MidiNote = 0x90;
constexpr int MidiController = 0xB0;
constexpr int MidiProgramChange = 0xC0;
// midiKey2 takes this value when the definition gives -1 or no second number, so a single key
// number both switches on and off.
constexpr int NoSwitchOff = 255; // midiKey2: no second number

uint32_t StepBit(int step)
{
    // Step s maps to bit s-1. For example, step 1 gives 0x1 and step 32 gives 0x80000000. Callers
    // keep step within 1..32.
    return 1u << (step - 1);
}

// The channel, 0..15, that replaces a feedback channel above 15.
int DefaultFeedbackChannel()
{
    // The & 15 keeps a configured value in 0..15, so the result can be shifted into the channel
    // field of a feedback number.
    return g_orgConfig != nullptr ? (g_orgConfig->GetDefaultFBChannel() & 15) : 0;
}

} // namespace

// A stored step of 200 reads as -56. IsInCrescendoStep then treats that like step 0, so no
// drawstop is a member.
int CurrentCrescendoStep()
{
    // The crescendo's value is read as a signed 8-bit number.
    return theOrganModel != nullptr ? static_cast<int8_t>(theOrganModel->GetCrescendoStep()) : 0;
}

bool CrescendoSwitchedOut()
{
    return theOrganModel != nullptr && theOrganModel->CrescendoOut;
}

// ---------------------------------------------------------------------------
// Construction and the shared bodies

OrgDrawstop::OrgDrawstop()
{
    // Drawstops can be dragged in the editor, and a click asks for a repaint.
    flags = FlagDraggable | FlagRedrawOnClick;
    // Gives the per-layout row and column arrays one entry per organ layout before any definition
    // is read.
    OrgPosable::SetLayoutCount(OrganLayoutCount());
}

OrgDrawstop::~OrgDrawstop() = default;

bool OrgDrawstop::EditMidiSettings()
{
    // A drawstop without a channel of its own listens on the command channel.
    const int channel = midiChannel >= 1 && midiChannel <= 16 ? midiChannel - 1 : GetCommandChannel();
    MIDIListenValues values;
    // Packs the key into the low byte and the status byte (type | channel) into the second byte.
    // For example, note type 0x90, channel index 2 and key 60 give 0x923C.
    values.event = (midiKey | (midiType << 8) | ((channel & 15) << 8));
    values.value = midiKey2;
    values.feedback = feedback;
    values.inverted = midiInvert;
    const wxString title = GetPlainName() + wxGetTranslation(" drawstop MIDI settings");
    if (!ShowMIDIListenDialog(nullptr, title, ListenDrawstop, values))
        return false;
    // Unpacks the same layout the dialog returned. For 0x923C the key is 60, the channel is (0x92
    // & 15) + 1 = 3 and the type is 0x90.
    midiKey = static_cast<int16_t>(values.event & 0x7F);
    midiKey2 = static_cast<int16_t>(values.value);
    midiChannel = static_cast<int16_t>(((values.event >> 8) & 15) + 1);
    midiType = static_cast<uint16_t>((values.event >> 8) & 0xF0);
    feedback = static_cast<int16_t>(values.feedback);
    midiInvert = values.inverted;
    // Marks the organ modified so the edited MIDI keys are saved.
    if (OrgFrameLink* frame = GetOrgFrameLink())
        frame->SetModified(true, false);
    return true;
}

bool OrgDrawstop::IsVisible() const
{
    return displayed && rect.x > 0 && rect.y > 0;
}

bool OrgDrawstop::Click()
{
    Push();
    // Push toggles first, so the answer is the new state.
    return IsOnBit();
}

void OrgDrawstop::SetOn(bool on)
{
    // Push only toggles, so SetOn pushes only when the wanted state differs from the on bit.
    if (on != IsOnBit())
        Push();
}

void OrgDrawstop::ShowContextMenu(wxWindow* window)
{
    ShowControlMenu(this, window,
                    {{MenuMidiSettings, wxGetTranslation("&MIDI settings...")},
                     {MenuShortcut, wxGetTranslation("&Shortcut...")}});
}

// ---------------------------------------------------------------------------
// Grid and painting

namespace {

constexpr int CellHeight = 69;
constexpr int WideCell = 78;
constexpr int SmallCell = 50;
constexpr int FaceCount = 60;
// The caption box is the same for both cell widths.
constexpr int CaptionWidth = 51;
constexpr int CaptionHeight = 64;
// The hit disc: radius 32 inside the 64-pixel square at the rectangle's corner.
constexpr int DiscRadius = 32;

bool SmallCells()
{
    return IsConsoleCompactView() || (theOrganModel != nullptr && theOrganModel->DrawSmallDS);
}

int CellWidth()
{
    return SmallCells() ? SmallCell : WideCell;
}

} // namespace

OrgPixel OrgDrawstop::CellToPixel(int cellRow, int cellColumn) const
{
    // The compact view places drawstops itself and has no grid.
    const OrgModel* organ = theOrganModel;
    if (organ == nullptr || IsConsoleCompactView())
        return OrgPixel{0, 0};
    const OrgDrawstopGrid& grid = ControlHooks().drawstopGrid;
    const int w = CellWidth();
    // Wide faces are inset 6 pixels in their 78-pixel cell. Small drawstops start at the cell
    // edge.
    const int pad = organ->DrawSmallDS ? 0 : 6;
    const int c = cellColumn - 1;
    OrgPixel p;
    // Rows 100 and up are laid out from the extra-rows origin. Row 100 is at extraRowsTop + 2.
    if (cellRow >= ExtraRowBase) {
        p.x = w * c + grid.extraRowsLeft + pad;
        p.y = CellHeight * (cellRow - ExtraRowBase) + grid.extraRowsTop + 2;
        return p;
    }
    const int columns = organ->DispDrawstopCols;
    const int half = columns / 2;
    const bool right = cellColumn > half;
    // The columns after the first half belong to the right jamb and restart at its left edge. With
    // 8 columns, column 6 gives c=5 and x = w*(5-4) + rightJambLeft + pad.
    p.x = right ? w * (c - half) + grid.rightJambLeft + pad : w * c + grid.leftJambLeft + pad;
    p.y = CellHeight * (cellRow - 1) + grid.drawstopTop + (organ->NoDS32 ? 3 : 35);
    // Pairs of columns: every second column of a jamb sits 18 pixels further
    // right. With fewer than two columns there are no pairs.
    if (organ->DispPairDrawstopCols && half > 0)
        p.x += 18 * (((c % half) + half) % half / 2);
    if (organ->DispDrawstopColsOffset) {
        // Counted from the jamb's outer edge.
        const int k = right ? columns + 1 - cellColumn : cellColumn;
        // When the outer-column-up flag is clear, odd positions counted from the outer edge drop
        // 35 pixels, the outermost column included. When it is set, even positions drop instead.
        if ((((k % 2) + 2) % 2) != (organ->DispDrawstopOuterColOffsetUp ? 1 : 0))
            p.y += 35;
    }
    return p;
}

OrgCell OrgDrawstop::PixelToCell(int x, int y) const
{
    const OrgModel* organ = theOrganModel;
    if (organ == nullptr || IsConsoleCompactView())
        return OrgCell{0, 0};
    const int w = CellWidth();
    // Tests each cell's box by calling CellToPixel, so this inverse always agrees with the forward
    // mapping, pairs and offsets included. The first cell that contains the point wins.
    const auto scan = [&](int firstRow, int lastRow, int columns, OrgCell& cell) {
        for (int r = firstRow; r <= lastRow; ++r)
            for (int c = 1; c <= columns; ++c) {
                const OrgPixel p = CellToPixel(r, c);
                // The box is half-open horizontally, [p.x, p.x+w), and spans CellHeight pixels
                // vertically.
                if (x >= p.x && x < p.x + w && y >= p.y && y <= p.y + CellHeight - 1) {
                    cell = OrgCell{r, c};
                    return true;
                }
            }
        return false;
    };
    OrgCell cell;
    if (scan(1, organ->DispDrawstopRows, organ->DispDrawstopCols, cell))
        return cell;
    // Extra rows are numbered from ExtraRowBase, so a drawstop with 2 extra rows scans rows 100
    // and 101.
    if (scan(ExtraRowBase, ExtraRowBase - 1 + organ->DispExtraDrawstopRows,
             organ->DispExtraDrawstopCols, cell))
        return cell;
    // Cell 0,0 means no cell. It is also the answer in the compact view or without an organ.
    return OrgCell{0, 0};
}

void OrgDrawstop::UpdateRect()
{
    // Size is set even in the compact view. Only the position is left to the panel there.
    rect.width = static_cast<int16_t>(CellWidth());
    rect.height = CellHeight;
    // In the compact view the panel has placed the drawstop already.
    if (IsConsoleCompactView())
        return;
    const OrgPixel p = CellToPixel(row, column);
    rect.x = static_cast<int16_t>(p.x);
    rect.y = static_cast<int16_t>(p.y);
}

bool OrgDrawstop::Paint(int x, int y, OrgCanvas* canvas)
{
    const bool visible = IsVisible();
    const OrgRect16 r = GetRect();
    if (canvas == nullptr) {
        // With no canvas, Paint is a hit test: first the 64-pixel bounding square, then the disc.
        if (x < r.x || x > r.x + 2 * DiscRadius || y < r.y || y > r.y + 2 * DiscRadius)
            return false;
        const int dx = r.x - x + DiscRadius;
        const int dy = r.y - y + DiscRadius;
        // The disc is centred at (r.x+32, r.y+32). A point at r.x+60, r.y+10 gives dx=-28 and
        // dy=22, so 784+484=1268 > 1024 misses.
        return dx * dx + dy * dy <= DiscRadius * DiscRadius;
    }

    {
        // The MIDI thread's key path reads the state byte.
        MidiLock lock;
        // The crescendo bits are refreshed on each paint so the state byte matches the organ when
        // the face is drawn.
        state = IsInCrescendoStep(-1) ? (state | StateCrescStep) : (state & ~StateCrescStep);
        state = CrescendoSwitchedOut() ? (state | StateCrescOut) : (state & ~StateCrescOut);
    }
    if (visible)
        canvas->RestoreBackground(r);

    // The lamp follows what is drawn, also for a drawstop that is not shown.
    const bool lamp = IsOn();
    // The low byte of value remembers the last lamp state sent. Feedback goes out only on a
    // change, even for a hidden drawstop, because this runs before the visibility return.
    if (lamp != ((value & 0xFF) != 0)) {
        SendFeedback(feedback, lamp);
        value = (value & ~0xFF) | (lamp ? 1 : 0);
    }
    if (!visible)
        return false;

    // An inverted display swaps the faces: on with invertedDisplay shows face 0.
    const int face = (invertedDisplay ? 1 : 0) ^ (lamp ? 1 : 0);
    const bool loaded = (state & StateLoaded) != 0;
    const OrgModel* organ = theOrganModel;
    const OrgImage* picture = nullptr;
    int dx = 0;
    int dy = 0;
    if (SmallCells()) {
        if (organ != nullptr)
            picture = loaded ? &organ->AuxDrawstopImages[face] : &organ->AuxDrawstopImagesGrey[face];
        // The small knob's caption moves down 7 pixels on face 1 and up 2 on face 0.
        dy = face == 1 ? 7 : -2;
    } else if (organ != nullptr) {
        // A face style or picture number out of range has no face of its own.
        const int style = buttonStyle != 0 ? buttonStyle - 1 : organ->DispButtonStyle;
        // Each style has four faces, two per picture. buttonStyle 3, imageNum 2, face 1 gives
        // style 2 and index 8+2+1=11. FaceCount 60 covers 15 styles.
        const int index = style * 4 + (imageNum - 1) * 2 + face;
        if (buttonStyle >= 0 && buttonStyle <= 15 && imageNum >= 1 && imageNum <= 2 &&
            style >= 0 && index < FaceCount) {
            // A drawstop without the loaded bit uses the grey set of the same face.
            picture = loaded ? &organ->DrawstopImages[index] : &organ->DrawstopImagesGrey[index];
            dx = organ->DrawstopImageOffsets[index][0];
            dy = organ->DrawstopImageOffsets[index][1];
        }
    }
    if (picture != nullptr)
        canvas->DrawPicture(*picture, r.x, r.y);
    // A small knob has room for less than the cell: its caption stays on the
    // face, in a smaller size when even its lines are too wide.
    if (SmallCells())
        canvas->DrawCaptionWithin(*this, caption,
                                  OrgBox{r.x + dx + SmallCaptionLeft, r.y + dy + SmallCaptionTop,
                                         SmallCaptionWidth, SmallCaptionHeight});
    else
        canvas->DrawCaption(*this, caption,
                            OrgBox{r.x + dx, r.y + dy, CaptionWidth, CaptionHeight});
    canvas->Present(OrgBox{r.x, r.y, r.width, r.height});
    // Painting answers false; only the hit-test path above can answer true.
    return false;
}

bool OrgDrawstop::CheckPositionConflict(bool quiet)
{
    const auto& check = ControlHooks().checkDrawstopPosition;
    // With no hook installed there is never a conflict.
    return check ? check(*this, quiet) : false;
}

void OrgDrawstop::Push()
{
    // SetState returns the previous state, which Push ignores.
    SetState(!IsOnBit());
}

// ---------------------------------------------------------------------------
// State

void OrgDrawstop::Operate()
{
    if (ConsoleLocked) {
        // Held back: only the state to apply when the console is released flips.
        state ^= StatePending;
        return;
    }
    Push();
}

bool OrgDrawstop::SetState(bool on)
{
    // Outside the lock, pending tracks the requested state. While locked, it keeps what Operate
    // recorded.
    if (!ConsoleLocked)
        state = on ? (state | StatePending) : (state & ~StatePending);
    // With no change there is no redraw and no piston update. The returned value equals the
    // unchanged previous state.
    if (on == IsOnBit())
        return on;
    state = on ? (state | StateOn) : (state & ~StateOn);
    PostRedraw();
    const auto& forEach = ControlHooks().forEachReversiblePiston;
    if (theOrganModel != nullptr && forEach) {
        forEach([this, on](OrgPistonLink& piston) {
            if (piston.GetTarget() == static_cast<OrgControl*>(this)) {
                // A piston's lamp follows the face, so invertedDisplay reverses it.
                piston.SetLit(on != invertedDisplay);
                piston.PostRedraw();
            }
        });
    }
    // The state just changed, so !on is the state before the call.
    return !on;
}

bool OrgDrawstop::IsOn() const
{
    // An on bit or a switched-out crescendo decides alone. Only an off drawstop with the crescendo
    // in use asks the current step.
    if (theOrganModel == nullptr || IsOnBit() || CrescendoSwitchedOut())
        return IsOnBit();
    return IsInCrescendoStep(-1);
}

bool OrgDrawstop::ResolveSounding(bool requested) const
{
    return requested;
}

void OrgDrawstop::SetSounding(bool sounding)
{
    state = sounding ? (state | StateSounding) : (state & ~StateSounding);
}

void OrgDrawstop::UpdateSounding()
{
    const bool member = IsInCrescendoStep(-1);
    // The crescendo can add a stop only while it is not switched out. The on bit adds it in every
    // case.
    const bool requested = (member && !CrescendoSwitchedOut()) || IsOnBit();
    const bool sounding = ResolveSounding(requested);
    // With no change there is no redraw, so repeated calls cost nothing.
    if (sounding == ((state & StateSounding) != 0))
        return;
    SetSounding(sounding);
    PostRedraw();
}

bool OrgDrawstop::IsInCrescendoStep(int step) const
{
    if (step < 0)
        step = CurrentCrescendoStep();
    if (step <= 0)
        return false;
    // Steps above 32 are clamped, so step 40 reads bit 31, the same as step 32.
    return (crescendoMask & StepBit(std::min(step, CrescendoSteps))) != 0;
}

void OrgDrawstop::SetCrescendoStep(bool on, int step)
{
    if (step < 0)
        step = CurrentCrescendoStep();
    // Unlike IsInCrescendoStep, a step above 32 is ignored here instead of clamped.
    if (step < 1 || step > CrescendoSteps)
        return;
    crescendoMask = on ? (crescendoMask | StepBit(step)) : (crescendoMask & ~StepBit(step));
}

void OrgDrawstop::SetCrescendoRising(bool on, int step)
{
    if (step < 0)
        step = CurrentCrescendoStep();
    // Nothing is done when the step already has the wanted state, so the fill loops below always
    // start on a bit that changes.
    if (step < 1 || step > CrescendoSteps || IsInCrescendoStep(step) == on)
        return;
    if (on) {
        // A drawstop that comes on at a step stays on at every higher step.
        for (int s = step; s <= CrescendoSteps && (crescendoMask & StepBit(s)) == 0; ++s)
            crescendoMask |= StepBit(s);
    } else {
        // Clears downward from the step until the first step already off. Membership at 9..12
        // cleared at step 10 leaves 11..12.
        for (int s = step; s >= 1 && (crescendoMask & StepBit(s)) != 0; --s)
            crescendoMask &= ~StepBit(s);
    }
}

void OrgDrawstop::SetCrescendoFalling(bool on, int step)
{
    if (step < 0)
        step = CurrentCrescendoStep();
    if (step < 1 || step > CrescendoSteps || IsInCrescendoStep(step) == on)
        return;
    if (on) {
        // Fills downward until the first set step. Membership at step 3 set on at step 6 adds
        // steps 4..6.
        for (int s = step; s >= 1 && (crescendoMask & StepBit(s)) == 0; --s)
            crescendoMask |= StepBit(s);
    } else {
        // Clears upward until the first step already off, mirroring the rising edit.
        for (int s = step; s <= CrescendoSteps && (crescendoMask & StepBit(s)) != 0; ++s)
            crescendoMask &= ~StepBit(s);
    }
}

bool OrgDrawstop::MatchesMidi(int number, int value) const
{
    // Outside the console lock the pending bit equals the on bit; while locked
    // it is the state the next message toggles from.
    const bool pending = (state & StatePending) != 0;
    if (value == -1) {
        if (midiType != MidiProgramChange)
            return false;
        // A program change carries no value. A drawstop that is on, or pending on, answers to its
        // second program, or to its first when it has no second.
        if (pending)
            return midiKey2 == number || (midiKey == number && midiKey2 == NoSwitchOff);
        return midiKey == number;
    }
    if (midiType != MidiNote && midiType != MidiController)
        return false;
    // With midiInvert, a zero velocity or controller value is the switching message and a nonzero
    // one is the release.
    const bool active = midiInvert ? value == 0 : value != 0;
    if (!pending)
        return active && midiKey == number;
    // While on, an active message must carry the second number to switch off.
    if (active)
        return midiKey2 == number;
    // A single-key drawstop that is on matches the release of its own key, for example a note-off
    // on midiKey.
    return midiKey == number && midiKey2 == NoSwitchOff;
}

void OrgDrawstop::PostRedraw()
{
    PostRedrawNotice(OrgRedrawKind::DrawstopChanged, this);
}

// ---------------------------------------------------------------------------
// Definition keys

void OrgDrawstop::SetMidiTypeIndex(int index)
{
    switch (index) {
    case 1:
        midiType = MidiNote;
        break;
    case 2:
        midiType = MidiController;
        break;
    case 3:
        midiType = MidiProgramChange;
        break;
    default:
        // An unknown or zero index still gives note type when a key number is set, so older
        // definitions keep working with a key alone.
        midiType = midiKey != 0 ? MidiNote : 0;
        break;
    }
}

int OrgDrawstop::GetMidiTypeIndex() const
{
    switch (midiType) {
    case MidiController:
        return 2;
    case MidiProgramChange:
        return 3;
    case MidiNote:
        return 1;
    default:
        return 0;
    }
}

wxString OrgDrawstop::CrescendoBitsText() const
{
    wxString text;
    // Character i stands for step i+1, so the text reads from step 1 on the left.
    for (int i = 0; i < CrescendoSteps; ++i)
        text += (crescendoMask & (1u << i)) != 0 ? wxChar('X') : wxChar('.');
    return text;
}

void OrgDrawstop::ReadDefinition(OrgIniValues& values, const wxString& section)
{
    const int layouts = std::max(1, OrganLayoutCount());
    SetLayoutCount(layouts);
    const int extraRows = theOrganModel != nullptr ? theOrganModel->DispExtraDrawstopRows : 0;
    const int columns = theOrganModel != nullptr ? theOrganModel->DispDrawstopCols : 0;
    const int extraColumns = theOrganModel != nullptr ? theOrganModel->DispExtraDrawstopCols : 0;
    for (int i = 0; i < layouts; ++i) {
        // Rows up to 99 are main rows. Larger rows reach into the extra rows, up to 99 plus their
        // count.
        const int r = values.ReadInteger(section, DispLayoutKey(DK_DispDrawstopRow, i), 1,
                                         99 + extraRows, true);
        // Rows above 99 are the extra rows, which have a column count of their own.
        const int c = values.ReadInteger(section, DispLayoutKey(DK_DispDrawstopCol, i), 1,
                                         r > 99 ? extraColumns : columns, true);
        layoutRows[i] = static_cast<int16_t>(r);
        layoutColumns[i] = static_cast<int16_t>(c);
    }
    // The current layout index is clamped, so a stale index still selects a stored position.
    const int current = std::clamp(CurrentLayoutIndex(), 0, layouts - 1);
    row = layoutRows[current];
    column = layoutColumns[current];

    invertedDisplay = values.ReadBoolean(section, DispKey(DK_DisplayInInvertedState), false);
    imageNum = static_cast<int16_t>(values.ReadInteger(section, DispKey(DK_DispImageNum), 1, 2, false));
    buttonStyle = static_cast<int16_t>(
        values.ReadInteger(section, DispKey(DK_ControlDispButtonStyle), 0, 15, false));

    // Each link is read in turn and replaces any earlier list.
    const int linkCount = values.ReadInteger(section, DispKey(DK_NLinks), 0, 9999, false);
    links.clear();
    for (int j = 0; j < linkCount; ++j)
        links.push_back(static_cast<int16_t>(
            values.ReadInteger(section, DispKey(DK_LinkN, j), 0, 9999, true)));

    // MIDI keys are read before the common keys of OrgDispControl.
    ReadMidiSettings(values, section);
    OrgDispControl::ReadDefinition(values, section);
}

void OrgDrawstop::ReadMidiSettings(OrgIniValues& values, const wxString& section)
{
    midiKey = static_cast<int16_t>(
        values.ReadInteger(section, DispKey(DK_StopControlMIDIKeyNumber), 0, 127, false));
    midiKey2 = static_cast<int16_t>(
        values.ReadInteger(section, DispKey(DK_StopControlMIDIKeyNumber2), -1, 255, false));
    midiChannel = static_cast<int16_t>(
        values.ReadInteger(section, DispKey(DK_StopControlMIDIChannelNumber), 0, 16, false));
    feedback = static_cast<int16_t>(
        values.ReadInteger(section, DispKey(DK_MIDIFeedback), 0, 4223, false));
    midiInvert = values.ReadBoolean(section, DispKey(DK_MIDIInvert), false);
    hidden = values.ReadBoolean(section, DispKey(DK_StopControlHide), false);
    SetMidiTypeIndex(values.ReadInteger(section, DispKey(DK_StopControlMIDIType), 0, 3, false));

    // -1 is the read default when there is no second number.
    if (midiKey2 < 0)
        midiKey2 = NoSwitchOff;
    // Channel 0 in the definition means the command channel, stored 1-based like the others.
    if (midiChannel == 0)
        midiChannel = static_cast<int16_t>(GetCommandChannel() + 1);
    // Channel 16 (counted from 0) stands for the default feedback channel.
    if (feedback > 4095)
        feedback = static_cast<int16_t>((DefaultFeedbackChannel() << 8) + (feedback & 255));

    ReadCrescendoBits(values, section);
}

void OrgDrawstop::ReadCrescendoBits(OrgIniValues& values, const wxString& section)
{
    crescendoMask = 0;
    const wxString bits = values.ReadString(section, DispKey(DK_CrescBits), CrescendoSteps, false);
    // Only text of exactly 32 characters is used. Any other text falls back to the per-step
    // boolean keys, and only 'X' sets a step.
    if (bits.length() == static_cast<size_t>(CrescendoSteps)) {
        for (int i = 0; i < CrescendoSteps; ++i)
            if (bits[i] == 'X')
                crescendoMask |= 1u << i;
        return;
    }
    for (int s = 1; s <= CrescendoSteps; ++s)
        if (values.ReadBoolean(section, DispKey(DK_CrescBitN, s), false))
            crescendoMask |= StepBit(s);
}

void OrgDrawstop::WriteDefinition(OrgIniValues& writer, const wxString& section)
{
    const int current = CurrentLayoutIndex();
    // The live row and column go back into the current layout's slot first, so an edit in the
    // editor is saved for that layout.
    if (current >= 0 && static_cast<size_t>(current) < layoutRows.size())
        layoutRows[current] = row;
    if (current >= 0 && static_cast<size_t>(current) < layoutColumns.size())
        layoutColumns[current] = column;
    // Writes only as many layouts as both arrays hold.
    const size_t layouts = std::min(layoutRows.size(), layoutColumns.size());
    for (size_t i = 0; i < layouts; ++i) {
        writer.WriteInteger(section, DispLayoutKey(DK_DispDrawstopRow, static_cast<int>(i)),
                            layoutRows[i], NoIntegerDefault);
        writer.WriteInteger(section, DispLayoutKey(DK_DispDrawstopCol, static_cast<int>(i)),
                            layoutColumns[i], NoIntegerDefault);
    }
    writer.WriteBoolean(section, DispKey(DK_DisplayInInvertedState), invertedDisplay, false);
    writer.WriteInteger(section, DispKey(DK_DispImageNum), imageNum, 1);
    writer.WriteInteger(section, DispKey(DK_ControlDispButtonStyle), buttonStyle, 0);
    writer.WriteInteger(section, DispKey(DK_StopControlMIDIType), GetMidiTypeIndex(), 0);
    writer.WriteInteger(section, DispKey(DK_NLinks), static_cast<int32_t>(links.size()), 0);
    for (size_t j = 0; j < links.size(); ++j)
        writer.WriteInteger(section, DispKey(DK_LinkN, static_cast<int>(j)), links[j],
                            NoIntegerDefault);
    WriteMidiSettings(writer, section);
    OrgDispControl::WriteDefinition(writer, section);
}

void OrgDrawstop::WriteMidiSettings(OrgIniValues& writer, const wxString& section) const
{
    // An empty mask writes no CrescBits key.
    if (crescendoMask != 0)
        writer.WriteString(section, DispKey(DK_CrescBits), CrescendoBitsText(), wxString());
    writer.WriteInteger(section, DispKey(DK_StopControlMIDIKeyNumber), midiKey, 0);
    writer.WriteInteger(section, DispKey(DK_StopControlMIDIKeyNumber2), midiKey2, NoSwitchOff);
    writer.WriteInteger(section, DispKey(DK_StopControlMIDIChannelNumber), midiChannel, 0);
    writer.WriteInteger(section, DispKey(DK_MIDIFeedback), feedback, 0);
    writer.WriteBoolean(section, DispKey(DK_MIDIInvert), midiInvert, false);
    writer.WriteBoolean(section, DispKey(DK_StopControlHide), hidden, false);
}

void OrgDrawstop::WriteSettings(OrgIniValues& writer, bool overBase, wxString& prefix) const
{
    // A numbered drawstop gets its own section name, which the caller receives through prefix.
    if (number > 0)
        prefix = DispKey(DK_PrefixN, prefix, number);
    const wxString& section = prefix;
    writer.WriteStringOverBase(overBase, section, DispKey(DK_CrescBits), CrescendoBitsText(),
                               wxString(CrescendoSteps, wxChar('.')));
    writer.WriteIntegerOverBase(overBase, section, DispKey(DK_StopControlMIDIKeyNumber), midiKey, 0, 0);
    writer.WriteIntegerOverBase(overBase, section, DispKey(DK_StopControlMIDIKeyNumber2), midiKey2,
                                0, NoSwitchOff);
    writer.WriteIntegerOverBase(overBase, section, DispKey(DK_StopControlMIDIChannelNumber),
                                midiChannel, 0, 0);
    writer.WriteBooleanOverBase(overBase, section, DispKey(DK_StopControlHide), hidden, false);
    writer.WriteIntegerOverBase(overBase, section, DispKey(DK_StopControlMIDIType),
                                GetMidiTypeIndex(), 0, 0);
    writer.WriteIntegerOverBase(overBase, section, DispKey(DK_MIDIFeedback), feedback, 0, 0);
    writer.WriteBooleanOverBase(overBase, section, DispKey(DK_MIDIInvert), midiInvert, false);
    WriteShortcutKey(writer, overBase, section);
}

void OrgDrawstop::WriteCrescendoBits(OrgIniValues& writer, bool overBase, wxString& prefix) const
{
    // Unlike WriteSettings, this always numbers the prefix, even when number is 0.
    prefix = DispKey(DK_PrefixN, prefix, number);
    if (crescendoMask != 0)
        writer.WriteStringOverBase(overBase, prefix, DispKey(DK_CrescBits), CrescendoBitsText(),
                                   wxString());
}
