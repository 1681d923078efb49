/*
 * Implements the behaviour that console controls share, and the services they call: optional hooks
 * for compact view, caption measuring and the command channel, plus a replaceable redraw sink.
 * Each redraw notice carries the control's lifetime token, so a notice for a control that is gone
 * yields no target. Notices raised while this thread holds the MIDI lock are buffered per thread
 * and posted in order when the unlock hook runs. Display controls keep one visibility flag per
 * console layout, and posable controls add a row and a column per layout. Layout notices save,
 * swap, erase or append entries in all these arrays in step with the current values.
 */
#include "model/OrgControl.h"

#include "foundation/MidiCriticalSection.h"

#include "model/OrgFrameLink.h"
#include "model/ShortcutEditor.h"
#include "foundation/DispKeyTable.h"
#include "model/OrgModel.h"
#include "platform/OrgGlobals.h"
#include "platform/OrgReplaceable.h"
#include "foundation/OrgIniValues.h"
#include "model/OrgControlHooks.h"
#include "model/OrgRedrawSink.h"

#include <algorithm>
#include <utility>

namespace {

// Each hook may be empty; the wrappers below return a fixed default in that case.
OrgReplaceable<OrgControlHooks> hooks_;
// The redraw sink; while it is null, notices are dropped.
OrgReplaceable<OrgRedrawSink*> redrawSink_;

// The layout count that the definition readers size the per-layout data to.
// Without an organ they still read layout 0, so the data never stays empty.
int ReadLayoutCount()
{
    return std::max(1, OrganLayoutCount());
}

// Notices of codes 19 to 21 index the per-layout data; a notice that names an
// index outside it (or lacks the second object it needs) must change nothing.
bool LayoutNoticeFits(uint32_t code, const StructureRef* first, const StructureRef* second,
                      size_t size)
{
    // An index fits when it is present, non-negative and below size; for size 3, indices 0..2 pass
    // and -1 or 3 fail.
    auto fits = [size](const StructureRef* ref) {
        return ref != nullptr && ref->index >= 0 && static_cast<size_t>(ref->index) < size;
    };
    switch (code) {
    case SC_LayoutSelected:
    case SC_LayoutMoved:
        // Selection needs both the layout being left and the one being entered, and a move needs
        // both ends of the swap.
        return fits(first) && fits(second);
    case SC_LayoutDeleted:
        return fits(first);
    default:
        // Any other code, SC_LayoutAdded among them, carries no index to check.
        return true;
    }
}

template <typename Vector>
void ApplyLayoutNotice(uint32_t code, int o, int n, Vector& perLayout,
                       typename Vector::value_type& current)
{
    switch (code) {
    case SC_LayoutSelected:
        // The live value is saved into the layout being left before the new layout's value is
        // loaded; in the other order, the edits made on the old layout would be lost.
        perLayout[o] = current;
        current = perLayout[n];
        break;
    case SC_LayoutDeleted:
        // Later layouts shift down by one; the current value is left as it is.
        perLayout.erase(perLayout.begin() + o);
        break;
    case SC_LayoutMoved: {
        typename Vector::value_type held = perLayout[o];
        perLayout[o] = perLayout[n];
        perLayout[n] = held;
        break;
    }
    case SC_LayoutAdded:
        // A new layout starts with the current value.
        perLayout.push_back(current);
        break;
    default:
        break;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Services used by the controls

OrgControlHooks& ControlHooks()
{
    return hooks_.Get();
}

bool IsConsoleCompactView()
{
    // Without a hook, the console counts as full view.
    return ControlHooks().isCompactView ? ControlHooks().isCompactView() : false;
}

OrgExtent MeasureConsoleCaption(const OrgFont& font, const wxString& text)
{
    // Without a hook, every caption measures 0 by 0.
    return ControlHooks().measureCaption ? ControlHooks().measureCaption(font, text) : OrgExtent{0, 0};
}

int GetCommandChannel()
{
    // The mask keeps the channel in 0..15; for example, a hook returning 17 gives 1.
    return ControlHooks().commandChannel ? (ControlHooks().commandChannel() & 15) : 0;
}

OrgRedrawSink* GetRedrawSink()
{
    return redrawSink_.Find();
}

OrgRedrawSink* SetRedrawSink(OrgRedrawSink* sink)
{
    return redrawSink_.Set(sink);
}

OrgControl* OrgRedrawNotice::Target() const
{
    // The notice holds only a weak reference to the control's lifetime token. Once the control is
    // destroyed, or when no organ is loaded, null is returned instead of the stored pointer.
    if (theOrganModel == nullptr || life_.expired())
        return nullptr;
    return control_;
}

namespace {

// Notices raised while this thread holds the MIDI lock: posting one allocates
// and calls the toolkit, which must not keep the MIDI input thread waiting.
// They go out in order once the outermost lock is released.
constexpr int HeldNoticeCount = 256;
// Thread-local, so each thread that holds the MIDI lock buffers only its own notices; heldCount is
// the number of filled slots.
thread_local OrgRedrawNotice heldNotices[HeldNoticeCount];
thread_local int heldCount = 0;

void PostHeldNotices()
{
    for (int i = 0; i < heldCount; ++i) {
        OrgRedrawNotice notice = std::move(heldNotices[i]);
        // The slot is reset after the move so that it keeps no stale lifetime reference.
        heldNotices[i] = OrgRedrawNotice();
        // The sink is looked up for each notice; if the sink has been removed by then, held
        // notices are dropped.
        if (OrgRedrawSink* sink = redrawSink_.Find())
            sink->Post(notice);
    }
    // Reset only after the loop, so the list starts empty for the next lock.
    heldCount = 0;
}

// Registers the flush during static initialisation; the comma expression yields true only so that
// the call can initialise a constant.
const bool unlockHookSet = (SetMidiUnlockHook(&PostHeldNotices), true);

} // namespace

void PostRedrawNotice(OrgRedrawKind kind, OrgControl* control)
{
    OrgRedrawSink* const sink = redrawSink_.Find();
    // Without a sink or a control, nothing is queued or posted.
    if (sink == nullptr || control == nullptr)
        return;
    OrgRedrawNotice notice(kind, control, control->Life());
    // Up to 256 notices are held per thread while the lock is held here.
    if (MidiLockHeldHere() && heldCount < HeldNoticeCount) {
        heldNotices[heldCount++] = std::move(notice);
        return;
    }
    // A burst larger than the held list goes out at once, in order.
    if (MidiLockHeldHere())
        PostHeldNotices();
    sink->Post(notice);
}

int CurrentLayoutIndex()
{
    // Without an organ, layout 0 counts as current.
    return theOrganModel != nullptr ? theOrganModel->CurrLay : 0;
}

int OrganLayoutCount()
{
    // Without an organ, there are no layouts; ReadLayoutCount lifts this to 1.
    return theOrganModel != nullptr ? theOrganModel->NLay : 0;
}

// ---------------------------------------------------------------------------
// OrgControl

OrgControl::OrgControl() : life_(std::make_shared<int>(0)) {}

// The copy gets its own fresh lifetime token, so notices raised for the original never resolve to
// the copy.
OrgControl::OrgControl(const OrgControl& other)
    : flags(other.flags), number(other.number), name(other.name), value(other.value),
      life_(std::make_shared<int>(0))
{
}

// Leaving life_ as it is keeps notices already raised for this object valid after assignment.
OrgControl& OrgControl::operator=(const OrgControl& other)
{
    // The lifetime stays this object's own.
    flags = other.flags;
    number = other.number;
    name = other.name;
    value = other.value;
    return *this;
}

OrgControl::~OrgControl() = default;

// The base answers are: no MIDI settings to edit, never visible, a click accepted, SetOn ignored,
// maximum value 1 and no image file.
bool OrgControl::EditMidiSettings()
{
    return false;
}

bool OrgControl::IsVisible() const
{
    return false;
}

bool OrgControl::Click()
{
    return true;
}

void OrgControl::SetOn(bool) {}

void OrgControl::ShowContextMenu(wxWindow*)
{
    // Without a menu of its own, a control goes straight to its MIDI settings.
    EditMidiSettings();
}

int32_t OrgControl::OnStructureChange(uint32_t, const StructureRef*, const StructureRef*,
                                      wxString*)
{
    return 1;
}

int OrgControl::GetMaxValue() const
{
    return 1;
}

wxString OrgControl::GetImageFile() const
{
    return wxString();
}

void OrgControl::ReadName(OrgIniValues& values, const wxString& section)
{
    name = values.ReadString(section, DispKey(DK_Name), 9999, false, wxString());
    // The number comes from the section's name, not from a key inside it.
    number = NumberFromSectionName(section);
}

void OrgControl::WriteName(OrgIniValues& writer, const wxString& section) const
{
    writer.WriteString(section, DispKey(DK_Name), name, wxString());
}

void OrgControl::WriteNoName(OrgIniValues&, const wxString&, int) const {}

wxString OrgControl::GetPlainName() const
{
    // Line breaks, tabs, '|', '\\' and '_' become spaces, then runs of spaces shrink to one;
    // "Open_ _Diapason" becomes "Open Diapason".
    wxString plain = name;
    for (const wxChar c : {wxChar('\n'), wxChar('\r'), wxChar('\t'), wxChar('|'), wxChar('\\'),
                           wxChar('_')})
        plain.Replace(wxString(c), " ");
    // Looped because one pass turns three spaces into two; the loop stops when Replace finds
    // nothing.
    while (plain.Replace("  ", " ") > 0) {
    }
    return plain;
}

int32_t OrgControl::NumberFromSectionName(const wxString& section)
{
    // The digits that end the name: Stop012 gives 12, Coupler899 gives 899.
    size_t first = section.length();
    // Scans back over the trailing digits; a name that ends without a digit gives 0.
    while (first > 0 && section[first - 1] >= '0' && section[first - 1] <= '9')
        --first;
    int64_t result = 0;
    for (size_t i = first; i < section.length(); ++i) {
        result = result * 10 + (section[i] - '0');
        // Accumulated in 64 bits and checked after each digit, so a value above INT32_MAX, such as
        // 2147483648, returns 0 instead of overflowing.
        if (result > INT32_MAX)
            return 0; // no section of ours is numbered that high
    }
    return static_cast<int32_t>(result);
}

// ---------------------------------------------------------------------------
// OrgDispControl

OrgDispControl::OrgDispControl()
{
    // One hidden layout per layout of the organ, when one exists.
    displayedPerLayout.assign(static_cast<size_t>(OrganLayoutCount()), false);
}

OrgDispControl::~OrgDispControl() = default;

bool OrgDispControl::IsVisible() const
{
    // In compact view the control is hidden, whatever its flag says.
    return displayed && !IsConsoleCompactView();
}

int32_t OrgDispControl::OnStructureChange(uint32_t code, const StructureRef* first,
                                          const StructureRef* second, wxString*)
{
    // Only the layout codes touch the per-layout flags; every other code returns 1 and changes
    // nothing.
    if (code < SC_LayoutSelected || code > SC_LayoutAdded)
        return 1;
    // Validated before any change, so a bad index leaves the array untouched.
    if (!LayoutNoticeFits(code, first, second, displayedPerLayout.size()))
        return 1;
    // A missing object stands for index 0; that only occurs for codes where LayoutNoticeFits did
    // not require the object.
    const int o = first != nullptr ? first->index : 0;
    const int n = second != nullptr ? second->index : 0;
    // std::vector<bool> hands out proxies, so work on a plain copy of the flag.
    bool current = displayed;
    switch (code) {
    case SC_LayoutSelected:
        displayedPerLayout[o] = current;
        displayed = displayedPerLayout[n];
        break;
    case SC_LayoutDeleted:
        displayedPerLayout.erase(displayedPerLayout.begin() + o);
        break;
    case SC_LayoutMoved: {
        const bool held = displayedPerLayout[o];
        displayedPerLayout[o] = displayedPerLayout[n];
        displayedPerLayout[n] = held;
        break;
    }
    case SC_LayoutAdded:
        displayedPerLayout.push_back(current);
        break;
    default:
        break;
    }
    return 1;
}

OrgRect16 OrgDispControl::GetRect() const
{
    return rect;
}

void OrgDispControl::UpdateRect() {}

bool OrgDispControl::HitTest(int x, int y) const
{
    const OrgRect16 r = GetRect();
    // Half-open bounds: a rect at x 10 with width 20 covers 10..29, so x 30 misses.
    return x >= r.x && y >= r.y && x - r.x < r.width && y - r.y < r.height;
}

OrgCell OrgDispControl::PixelToCell(int, int) const
{
    return OrgCell{0, 0};
}

OrgPixel OrgDispControl::CellToPixel(int, int) const
{
    return OrgPixel{-1, -1};
}

wxString OrgDispControl::GetFontName() const
{
    if (!fontName.empty())
        return fontName;
    return theOrganModel != nullptr ? theOrganModel->DispControlLabelFont : wxString();
}

void OrgDispControl::SavePosition()
{
    savedRow = row;
    savedColumn = column;
}

void OrgDispControl::RestorePosition()
{
    SetPosition(savedRow, savedColumn);
}

bool OrgDispControl::MoveToPixel(int x, int y)
{
    if ((flags & FlagDraggable) == 0)
        return false;
    const OrgCell cell = PixelToCell(x, y);
    // The move is refused only when both row and column are at most 0, so the base PixelToCell's
    // {0, 0} never moves a control.
    if (cell.row <= 0 && cell.column <= 0)
        return false;
    // Dropping on the same cell changes nothing and reports no move.
    if (cell.row == row && cell.column == column)
        return false;
    SetPosition(cell.row, cell.column);
    // Called after SetPosition, so the rect follows the new cell.
    UpdateRect();
    return true;
}

// Width and height are ignored; only the corner decides the cell.
void OrgDispControl::SetGeometry(int x, int y, int, int)
{
    MoveToPixel(x, y);
}

void OrgDispControl::SetPosition(int newRow, int newColumn)
{
    // Narrowed to int16_t, so values outside its range wrap.
    row = static_cast<int16_t>(newRow);
    column = static_cast<int16_t>(newColumn);
}

void OrgDispControl::SetLayoutCount(int n)
{
    // Added layouts start hidden; shrink_to_fit releases spare capacity after a shrink.
    displayedPerLayout.resize(static_cast<size_t>(std::max(0, n)), false);
    displayedPerLayout.shrink_to_fit();
}

bool OrgDispControl::CheckPositionConflict(bool)
{
    return false;
}

void OrgDispControl::EditIntonation() {}

void OrgDispControl::EditShortcut() {}

void OrgDispControl::SpareHook(int, int, int) {}

void OrgDispControl::OnMenuCommand(int id)
{
    switch (id) {
    case MenuMidiSettings:
        EditMidiSettings();
        break;
    case MenuShortcut:
        EditShortcut();
        break;
    case MenuIntonation:
        EditIntonation();
        break;
    default:
        break;
    }
}

void OrgDispControl::ShowShortcutDialog()
{
    // Only the low byte holds the key code; 0x141 gives 0x41.
    int code = shortcutKey & 0xFF;
    // A cancelled dialog changes nothing: the organ is not marked modified and no redraw is
    // posted.
    if (!EditControlShortcut(nullptr, GetPlainName(), code))
        return;
    shortcutKey = static_cast<int16_t>(code & 0xFF);
    if (OrgFrameLink* frame = GetOrgFrameLink())
        frame->SetModified(true, false);
    // The face shows the shortcut: repaint it.
    PostRedrawNotice(OrgRedrawKind::ButtonChanged, this);
}

void OrgDispControl::ClearMidiSettings()
{
    midiKey = 0;
    midiKey2 = 0;
    midiChannel = 0;
    midiType = 0;
    midiInvert = false;
}

void OrgDispControl::ReadDefinition(OrgIniValues& values, const wxString& section)
{
    const int layouts = ReadLayoutCount();
    // The arrays are sized first, so every index 0..layouts-1 exists for the loop to fill.
    SetLayoutCount(layouts);
    shortcutKey = static_cast<int16_t>(values.ReadInteger(section, DispKey(DK_ShortcutKey), 0, 255, false));
    for (int i = 0; i < layouts; ++i)
        displayedPerLayout[i] = values.ReadBoolean(section, DispLayoutKey(DK_Displayed, i), false);
    const int current = CurrentLayoutIndex();
    // The live flag follows the current layout's entry, and stays false when the current index
    // lies outside the layouts read.
    displayed = current >= 0 && current < layouts && displayedPerLayout[current];
    OrgFont::ReadDefinition(values, section, 0);
    ReadName(values, section);
}

void OrgDispControl::WriteDefinition(OrgIniValues& writer, const wxString& section)
{
    WriteName(writer, section);
    writer.WriteInteger(section, DispKey(DK_ShortcutKey), shortcutKey, 0);
    const int current = CurrentLayoutIndex();
    // The live flag is copied into the current layout's slot first, since edits made on that
    // layout touch only displayed until the layout changes.
    if (current >= 0 && static_cast<size_t>(current) < displayedPerLayout.size())
        displayedPerLayout[current] = displayed;
    for (size_t i = 0; i < displayedPerLayout.size(); ++i)
        writer.WriteBoolean(section, DispLayoutKey(DK_Displayed, static_cast<int>(i)),
                            displayedPerLayout[i], false);
    OrgFont::WriteDefinition(writer, section, 0);
}

void OrgDispControl::WriteShortcutKey(OrgIniValues& writer, bool overBase,
                                      const wxString& section) const
{
    writer.WriteIntegerOverBase(overBase, section, DispKey(DK_ShortcutKey), shortcutKey, 0, 0);
}

// ---------------------------------------------------------------------------
// OrgPosable

OrgPosable::~OrgPosable() = default;

int32_t OrgPosable::OnStructureChange(uint32_t code, const StructureRef* first,
                                      const StructureRef* second, wxString* names)
{
    if (code < SC_LayoutSelected || code > SC_LayoutAdded)
        return 1;
    // Check every per-layout array before touching any, so that a bad notice
    // leaves flags and positions in step.
    const size_t size = std::min({displayedPerLayout.size(), layoutRows.size(), layoutColumns.size()});
    if (!LayoutNoticeFits(code, first, second, size))
        return 1;
    // The base checks again against its own array, which is at least this size, so it applies the
    // same change.
    OrgDispControl::OnStructureChange(code, first, second, names);
    const int o = first != nullptr ? first->index : 0;
    const int n = second != nullptr ? second->index : 0;
    // Rows and columns get the same save, erase, swap or append as the flags, with row and column
    // as their current values.
    ApplyLayoutNotice(code, o, n, layoutRows, row);
    ApplyLayoutNotice(code, o, n, layoutColumns, column);
    return 1;
}

void OrgPosable::SetPosition(int newRow, int newColumn)
{
    // The base stores the narrowed row and column, and the current layout's slots then copy them.
    OrgDispControl::SetPosition(newRow, newColumn);
    const int current = CurrentLayoutIndex();
    if (current >= 0 && static_cast<size_t>(current) < layoutRows.size())
        layoutRows[current] = row;
    if (current >= 0 && static_cast<size_t>(current) < layoutColumns.size())
        layoutColumns[current] = column;
}

void OrgPosable::SetLayoutCount(int n)
{
    OrgDispControl::SetLayoutCount(n);
    const size_t count = static_cast<size_t>(std::max(0, n));
    // Layouts added this way keep the current position (and stay hidden).
    layoutRows.resize(count, row);
    layoutColumns.resize(count, column);
    layoutRows.shrink_to_fit();
    layoutColumns.shrink_to_fit();
}

// ---------------------------------------------------------------------------
// OrgPushable

OrgPushable::~OrgPushable() = default;

void OrgPushable::EditShortcut()
{
    // Pushable controls edit their shortcut through the shared dialog; the OrgDispControl version
    // does nothing.
    ShowShortcutDialog();
}

bool OrgPushable::CanPush() const
{
    // By default, every pushable control can be pushed, and Push itself does nothing.
    return true;
}

void OrgPushable::Push() {}
