// The bitmap panels in the editor: the rows of a panel, its objects and
// keyboards and of the console's image slots; adding and deleting a panel;
// the picture counts, show/hide and the image choosers; and the right-click
// commands that turn a panel into a skin and back.
#include "editor/DispoEdPanels.h"

#include "console/ExFrame.h"
#include "console/ExFrameList.h"
#include "console/ExImageFiles.h"
#include "console/ExPanelFiles.h"
#include "editor/DispoEd.h"
#include "editor/DispoEdRows.h"
#include "editor/DispoEdRules.h"
#include "editor/DispoEdTables.h"
#include "editor/DispoRowData.h"
#include "files/OrgFile.h"
#include "files/OrgSkinImages.h"
#include "foundation/OrgClock.h"
#include "foundation/OrgConfig.h"
#include "foundation/OrgImageCodec.h"
#include "foundation/OrgPrompt.h"
#include "foundation/ShowErrorBox.h"
#include "model/OrgFrameLink.h"
#include "model/OrgLabel.h"
#include "platform/OrgReplaceable.h"

#include <wx/filename.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>

#include <algorithm>

namespace {

using namespace DispoItem;

// The dialog installed through SetAddPanelDialog; while it holds no function, AddPanel returns
// false without asking anything.
OrgReplaceable<AddPanelDialog> addPanelDialog_;
// Until when (monotonic milliseconds) a wrong entry keeps the unlock
// prompt away; one for the whole program, like the entry itself.
OrgReplaceable<int64_t> skinRetryAfterMs_{0};
// After a wrong password, AskSkinPassword will not prompt for this many milliseconds: a wrong
// entry at 10000 ms keeps the prompt away until 12000 ms.
constexpr int64_t SkinRetryDelayMs = 2000;

// The frame behind a tree item, or null when the item's object is not an ExFrame. Every helper
// below starts from it, so a non-panel item ends in one null test.
ExFrame* PanelOf(const DispoItemData& data)
{
    return dynamic_cast<ExFrame*>(data.object);
}

// The drawing surface of an item's frame; null when the item is no frame or the frame has no panel
// window.
ExPanel* PanelWindowOf(const DispoItemData& data)
{
    ExFrame* frame = PanelOf(data);
    return frame != nullptr ? frame->panel : nullptr;
}

// The panel object an item stands for; null for an index outside the list.
tExControl* ObjectOf(const DispoItemData& data)
{
    ExPanel* panel = PanelWindowOf(data);
    // The negative test comes before the cast, so an index of -1 cannot wrap to a huge size_t and
    // pass the size check.
    if (panel == nullptr || data.index < 0 ||
        static_cast<size_t>(data.index) >= panel->objects.size())
        return nullptr;
    return &panel->objects[static_cast<size_t>(data.index)];
}

// The keyboard of a keyboard item (its manual is the parent index).
tExManual* KeyboardOf(const DispoItemData& data)
{
    ExPanel* panel = PanelWindowOf(data);
    // Keyboard items store their keyboard in parentIndex, so a negative parentIndex means the item
    // is no keyboard.
    if (panel == nullptr || data.parentIndex < 0 ||
        static_cast<size_t>(data.parentIndex) >= panel->keyboards.size())
        return nullptr;
    return &panel->keyboards[static_cast<size_t>(data.parentIndex)];
}

// Rows of a panel's items hide their geometry while the panel is a skin
// that the builder has not unlocked.
bool Editable(const DispoEd& editor, const ExFrame& frame)
{
    // An unlocked editor opens every panel, and a panel with an empty skin name is editable even
    // when locked.
    return editor.skinUnlocked || frame.skinName.empty();
}

// Numbers rows as they are added, so each fill function only lists its rows in order. The row
// counter is public so that AddFontRows can continue from it and hand back the next free row.
class PanelRows {
public:
    explicit PanelRows(DispoEd& editor) : ed(editor) {}
    void Add(const wxString& text, int format, DispoField field, int kind)
    {
        ed.SetRow(row++, text, format, std::move(field), kind);
    }
    DispoEd& ed;
    long row = 0;
};

// Makes the frame the editor's current object, which DeletePanel clears when that frame goes. The
// name row is always listed; the background picture row only when the frame has a panel window and
// Editable allows it.
void FillPanelRows(DispoEd& ed, const DispoItemData& data)
{
    ExFrame* frame = PanelOf(data);
    if (frame == nullptr)
        return;
    PanelRows r(ed);
    ed.currentObject = frame;
    r.Add(_("Name"), RowFormat::Name, &frame->name, EditKind::ControlName);
    if (frame->panel != nullptr && Editable(ed, *frame))
        r.Add(_("Background picture"), RowFormat::Text, &frame->panel->backgroundFile,
              EditKind::ImageFile);
}

// Lists one panel object's rows. The shown toggle, the control, the caption and the font rows are
// there for any panel; the name, the bitmap count and five rows per picture only when Editable
// allows them.
void FillPanelControlRows(DispoEd& ed, const DispoItemData& data)
{
    ExFrame* frame = PanelOf(data);
    tExControl* object = ObjectOf(data);
    if (frame == nullptr || object == nullptr)
        return;
    ed.currentObject = frame;
    const bool editable = Editable(ed, *frame);
    PanelRows r(ed);
    if (editable)
        r.Add(_("Name"), RowFormat::Text, &object->name, EditKind::InternalName);
    r.Add(_("Displayed?"), RowFormat::YesNo, &object->shown, EditKind::ObjectShown);
    r.Add(_("Control"), RowFormat::ControlRef, &object->control, EditKind::PanelControl);
    r.Add(_("Caption"), RowFormat::Name, &object->caption, EditKind::Caption);
    // AddFontRows writes from r.row on and returns the next free row, so the Add calls below
    // follow its rows without a gap.
    r.row = AddFontRows(ed, r.row, *object);
    if (!editable)
        return;
    r.Add(_("Bitmap count"), RowFormat::Number, &object->count, EditKind::BitmapCount);
    // The five per-picture lists may differ in length. Going up to the shortest keeps every index
    // in the loop valid in all five: with 3 file names but 2 click rectangles, only 2 picture
    // groups are listed.
    const size_t n =
        std::min({object->fileNames.size(), object->positions.size(), object->captionOffsets.size(),
                  object->rotations.size(), object->clickRects.size()});
    for (size_t i = 0; i < n; ++i) {
        // The first and the last of several pictures say which state they show.
        wxString suffix;
        // With n == 3 the rows read "Picture 1 (off)", "Picture 2" and "Picture 3 (on)". A single
        // picture gets no suffix.
        if (n != 1 && i == 0)
            suffix = _("(off)");
        else if (n != 1 && i + 1 == n)
            suffix = _("(on)");
        r.Add(wxString::Format(_("Picture %d"), int(i + 1)) + " " + suffix, RowFormat::Text,
              &object->fileNames[i], EditKind::ImageFile);
        ExPoint16& at = object->positions[i];
        // The pair and quad fields carry pointers to each int16 coordinate, so one row edits
        // several values of the same picture.
        r.Add(_("  pos."), RowFormat::Position, DispoInt16Pair{&at.x, &at.y},
              EditKind::BitmapPosition);
        ExPoint16& offset = object->captionOffsets[i];
        r.Add(_("  text ofs."), RowFormat::Offset, DispoInt16Pair{&offset.x, &offset.y},
              EditKind::CaptionOffset);
        ExRotation& turn = object->rotations[i];
        r.Add(_("  text 3D"), RowFormat::Rotation3D,
              DispoInt16Quad{{&turn.x, &turn.y, &turn.z, &turn.p}}, EditKind::Caption3D);
        ExClickRect& click = object->clickRects[i];
        r.Add(_("  click"), RowFormat::Rectangle,
              DispoInt16Quad{{&click.x, &click.y, &click.w, &click.h}}, EditKind::ClickRect);
    }
}

// Lists a keyboard's rows: the shown toggle always, then, only when Editable allows, the key count
// and each key's OFF and ON picture with their positions.
void FillPanelKeyboardRows(DispoEd& ed, const DispoItemData& data)
{
    ExFrame* frame = PanelOf(data);
    tExManual* keyboard = KeyboardOf(data);
    if (frame == nullptr || keyboard == nullptr)
        return;
    ed.currentObject = frame;
    PanelRows r(ed);
    r.Add(_("Displayed?"), RowFormat::YesNo, &keyboard->shown, EditKind::ObjectShown);
    if (!Editable(ed, *frame))
        return;
    r.Add(_("Key count"), RowFormat::Number, &keyboard->count, EditKind::KeyCount);
    for (size_t i = 0; i < keyboard->keys.size(); ++i) {
        tExControlBmps& key = keyboard->keys[i];
        // Keys with fewer than two file names or positions are skipped, because the rows read
        // entries [0] and [1] of both. The label keeps the key's own number, so a skipped key
        // leaves a gap: "OFF picture 1" is followed by "OFF picture 3".
        if (key.fileNames.size() < 2 || key.positions.size() < 2)
            continue;
        r.Add(wxString::Format(_("OFF picture %d"), int(i + 1)), RowFormat::Text, &key.fileNames[0],
              EditKind::ImageFile);
        r.Add(_("  pos."), RowFormat::Position,
              DispoInt16Pair{&key.positions[0].x, &key.positions[0].y}, EditKind::BitmapPosition);
        r.Add(_("ON picture"), RowFormat::Text, &key.fileNames[1], EditKind::ImageFile);
        r.Add(_("  pos."), RowFormat::Position,
              DispoInt16Pair{&key.positions[1].x, &key.positions[1].y}, EditKind::BitmapPosition);
    }
}

// Number of console image slots. A button slot owns two file entries (OFF, ON) and a drawstop slot
// four, so the arrays are indexed from 2*slot and 4*slot.
constexpr int ButtonSlotCount = 14;
constexpr int DrawstopSlotCount = 15;

// Slot 3 edits ButtonImageFiles[6] (OFF) and [7] (ON). The edit kinds PictureFile1 and
// PictureFile2 let PromptObjectImageFile compute the same index again from the row's kind.
void FillButtonImageRows(DispoEd& ed, OrgFile& organ, int slot)
{
    if (slot < 0 || slot >= ButtonSlotCount)
        return;
    PanelRows r(ed);
    r.Add(_("OFF picture"), RowFormat::Text, &organ.ButtonImageFiles[2 * slot],
          EditKind::PictureFile1);
    r.Add(_("ON picture"), RowFormat::Text, &organ.ButtonImageFiles[2 * slot + 1],
          EditKind::PictureFile2);
}

void FillDrawstopImageRows(DispoEd& ed, OrgFile& organ, int slot)
{
    if (slot < 0 || slot >= DrawstopSlotCount)
        return;
    struct Picture {
        const char* name;
        int file;    // the edit kind of the picture's file
        int caption; // and that of its caption offset
    };
    // Kinds run PictureFile1 to PictureFile4 in file order, so PromptObjectImageFile gets the
    // offset back as kind - PictureFile1.
    const Picture pictures[] = {
        {"OFF picture-1", EditKind::PictureFile1, EditKind::PictureCaption1},
        {"ON picture-1", EditKind::PictureFile2, EditKind::PictureCaption2},
        {"OFF picture-2", EditKind::PictureFile3, EditKind::PictureCaption3},
        {"ON picture-2", EditKind::PictureFile4, EditKind::PictureCaption4},
    };
    PanelRows r(ed);
    for (int k = 0; k < 4; ++k) {
        // Slot 2 covers entries 8 to 11: OFF-1, ON-1, OFF-2, ON-2.
        const int i = 4 * slot + k;
        // The table keeps untranslated literals; wxGetTranslation translates each one as its row
        // is added.
        r.Add(wxGetTranslation(pictures[k].name), RowFormat::Text, &organ.DrawstopImageFiles[i],
              pictures[k].file);
        // The row gets a pointer to the first element of the picture's caption offset entry.
        r.Add(_("  text pos."), RowFormat::DrawstopTextOffset, &organ.DrawstopImageOffsets[i][0],
              pictures[k].caption);
    }
}

// The text pointer of a row, or null when the row's field holds any other alternative. The picture
// prompts refuse such rows through this null.
wxString* TextField(DispoRowData& row)
{
    wxString* const* text = std::get_if<wxString*>(&row.field);
    return text != nullptr ? *text : nullptr;
}

// Asks the linked main frame, if there is one, to rebuild its panel menus. It is called after the
// panel list or a panel's skin state changes.
void RefreshPanelMenus()
{
    if (OrgFrameLink* frame = GetOrgFrameLink())
        frame->UpdatePanelMenus();
}

// The number the user entered, when inside the offered range.
std::optional<long> AskCount(wxWindow* parent, const wxString& message, const wxString& caption,
                             long value, long min, long max)
{
    const long answer =
        GetPrompt().AskNumber(message, _("Count:"), caption, value, min, max, parent);
    // Anything outside [min, max] becomes no answer, so callers only see counts they accept. For
    // example, 0 for a bitmap count offered as 1 to 99 gives nullopt.
    if (answer < min || answer > max)
        return std::nullopt;
    return answer;
}

} // namespace

AddPanelDialog SetAddPanelDialog(AddPanelDialog dialog)
{
    return addPanelDialog_.Set(std::move(dialog));
}

// Compares with the configured password, or with OrgConfig's default when no configuration is
// loaded. An empty entry is turned down before any comparison.
bool IsSkinPassword(const wxString& entry)
{
    const wxString expected = g_orgConfig != nullptr ? g_orgConfig->GetSkinPassword()
                                                     : wxString(OrgConfig::DefaultSkinPassword);
    return !entry.empty() && entry == expected;
}

wxString ImageFileWildcard(bool scrambled)
{
    wxString types = wxImage::GetImageExtWildcard();
    if (scrambled) {
        // The chooser compares patterns as written, and scrambled pictures
        // come with either case of their extension.
        const wxString extra = ";*.ppic;*.PPIC";
        // The extra patterns go in twice: before the first ')' so the description lists them, and
        // at the end so the filter matches them. "(*.bmp)|*.bmp" becomes
        // "(*.bmp;*.ppic;*.PPIC)|*.bmp;*.ppic;*.PPIC".
        const size_t close = types.find(')');
        // Without a ')' only the pattern part grows.
        if (close != wxString::npos)
            types.insert(close, extra);
        types += extra;
    }
    return _("Image files ") + types;
}

// Swaps the object at item.index with target and repaints the panel. An item without a panel is
// left as it is, and the result is still true.
bool MovePanelControl(DispoEd&, const DispoItemData& item, int target)
{
    if (ExPanel* panel = PanelWindowOf(item)) {
        panel->SwapObjects(item.index, target);
        panel->Refresh();
    }
    return true;
}

// ---- Panels ----

bool DispoEd::AddPanel()
{
    OrgFile* organ = theOrgan;
    const AddPanelDialog& dialog = addPanelDialog_.Get();
    if (organ == nullptr || !dialog)
        return false;
    ExFrameList& panels = PanelWindows(*organ);
    // n, the count before the panel is added, serves later as the new panel's index for Show and
    // for restoreIndex.
    const int n = panels.Count();
    const std::optional<wxString> answer = dialog(this);
    if (!answer)
        return false;
    wxString name = *answer;
    // StartsWith strips a leading line feed into name and reports whether it was there: "\nOak"
    // asks for the skin Oak, "Oak" for a plain panel named Oak.
    const bool skin = name.StartsWith("\n", &name);
    // A bare line feed or an empty answer leaves no name, so no panel is added.
    if (name.empty())
        return false;
    // Skin names are checked before the panel is created, so a refused name adds nothing.
    if (skin && !IsSafeSkinName(name)) {
        ShowEditorMessage(_("This name cannot be the name of a skin file: ") + name);
        return false;
    }
    ExFrame* frame = panels.AddPanel();
    if (frame == nullptr)
        return false;
    if (!skin) {
        frame->name = name;
        frame->SetTitle(name);
    } else {
        // A skin panel takes its contents from the skin file. Its bitmaps are loaded after the
        // panel is invalidated.
        frame->skinName = name;
        frame->LoadSkinFile();
        if (frame->panel != nullptr) {
            frame->panel->InvalidateAll();
            const wxString error = frame->panel->LoadBitmaps(nullptr, 0, 0);
            // The skin is kept: what loaded shows, the rest can be mended.
            if (!error.empty())
                GetPrompt().ShowMessage(error, _("Load error"), wxOK | wxICON_ERROR | wxCENTRE);
        }
    }
    // Shows the new panel and rebuilds the menus. Parent index -1 and index n record the new
    // panel's place for the editor's restore fields.
    panels.Show(n, true);
    RefreshPanelMenus();
    restoreParentIndex = -1;
    restoreIndex = n;
    return true;
}

bool DispoEd::DeletePanel(const DispoItemData& item)
{
    OrgFile* organ = theOrgan;
    ExFrame* frame = PanelOf(item);
    if (organ == nullptr || frame == nullptr)
        return false;
    if (!ConfirmEdit(frame->GetPlainName() + "\n" +
                     _("Are you sure you want to delete this panel?")))
        return false;
    ExFrameList& panels = PanelWindows(*organ);
    // The frame is found by pointer, searching from the end, and only the first match is removed.
    // currentObject is cleared before the removal so the editor keeps no pointer to the removed
    // frame.
    for (int i = panels.Count() - 1; i >= 0; --i) {
        if (panels.Frames[static_cast<size_t>(i)] == frame) {
            if (currentObject == frame)
                currentObject = nullptr;
            panels.RemoveAt(i);
            break;
        }
    }
    // The menus are refreshed and true is returned once the user confirms, even when no entry
    // matched.
    RefreshPanelMenus();
    return true;
}

// ---- Counts and show/hide ----

bool DispoEd::PromptBitmapCount(DispoRowData&, const DispoItemData& item)
{
    // Only items without a parent index are panel objects here, so a keyboard item gets no
    // bitmap-count prompt. The current count is the default and 1 to 99 the range: entering 3
    // calls SetCount(3).
    tExControl* object = theOrgan != nullptr && item.parentIndex < 0 ? ObjectOf(item) : nullptr;
    if (object == nullptr)
        return false;
    const std::optional<long> count = AskCount(this, _("Enter the number of bitmaps"),
                                               _("Controller bitmaps"), object->count, 1, 99);
    if (!count)
        return false;
    object->SetCount(static_cast<int>(*count));
    return true;
}

bool DispoEd::PromptKeyCount(DispoRowData&, const DispoItemData& item)
{
    // The range offered is 0 to 85, with the keyboard's current key count as the default.
    tExManual* keyboard = theOrgan != nullptr ? KeyboardOf(item) : nullptr;
    if (keyboard == nullptr)
        return false;
    const std::optional<long> count =
        AskCount(this, _("Enter the number of keys"), _("Manual keys"), keyboard->count, 0, 85);
    // A keyboard keeps at least one key.
    if (!count || *count == 0)
        return false;
    keyboard->SetCount(static_cast<int>(*count));
    return true;
}

bool DispoEd::TogglePanelObjectShown(DispoRowData&, const DispoItemData& item)
{
    ExPanel* panel = theOrgan != nullptr ? PanelWindowOf(item) : nullptr;
    if (panel == nullptr)
        return false;
    // A parent index marks a keyboard item; otherwise the item's index names a panel object.
    if (item.parentIndex >= 0) {
        tExManual* keyboard = KeyboardOf(item);
        if (keyboard == nullptr)
            return false;
        // In both directions GetRect is read while the bitmaps are present: before they are freed
        // when hiding, after they are loaded when showing.
        if (keyboard->shown) {
            panel->RefreshLogicalRect(keyboard->GetRect(), true);
            keyboard->shown = false;
            keyboard->FreeBitmaps(-1);
        } else {
            keyboard->shown = true;
            keyboard->LoadBitmaps(-1);
            panel->RefreshLogicalRect(keyboard->GetRect(), true);
        }
        return true;
    }
    tExControl* object = ObjectOf(item);
    if (object == nullptr)
        return false;
    // Objects follow the same order as keyboards, but showing goes through UpdateBitmaps instead
    // of LoadBitmaps.
    if (object->shown) {
        panel->RefreshLogicalRect(object->GetRect(), true);
        object->shown = false;
        object->FreeBitmaps(-1);
    } else {
        object->shown = true;
        // Loads the pictures and draws the caption into them.
        object->UpdateBitmaps();
        panel->RefreshLogicalRect(object->GetRect(), true);
    }
    return true;
}

// ---- Image files ----

bool DispoEd::PromptImageFile(DispoRowData& row, const DispoItemData& item)
{
    ExPanel* panel = theOrgan != nullptr ? PanelWindowOf(item) : nullptr;
    wxString* field = TextField(row);
    if (panel == nullptr || field == nullptr)
        return false;

    // The pictures of the object or key whose file-name field the row edits;
    // none for the background.
    tExControlBmps* owner = nullptr;
    // The index of the edited name within owner->fileNames.
    size_t picture = 0;
    // Matches by address: the row's pointer is compared with each file-name slot. This finds the
    // owner and the picture without the row recording which one it edits.
    auto find = [&](tExControlBmps& candidate) {
        for (size_t j = candidate.fileNames.size(); j-- > 0;) {
            if (&candidate.fileNames[j] == field) {
                owner = &candidate;
                picture = j;
                return true;
            }
        }
        return false;
    };
    // Keyboard items search every key of the keyboard, object items search the one object, and
    // items with neither index may only edit the background.
    if (item.parentIndex >= 0) {
        tExManual* keyboard = KeyboardOf(item);
        if (keyboard == nullptr)
            return false;
        for (size_t k = keyboard->keys.size(); k-- > 0;)
            if (find(keyboard->keys[k]))
                break;
        if (owner == nullptr)
            return false;
    } else if (item.index >= 0) {
        tExControl* object = ObjectOf(item);
        if (object == nullptr || !find(*object))
            return false;
    } else if (field != &panel->backgroundFile) {
        return false;
    }

    // The chooser opens at the resolved path of the file now stored in the field.
    const wxString current = ResolveExImagePath(*field);
    // Object and key pictures let the user pick several files; the background picker takes only
    // one.
    const std::vector<wxString> chosen =
        owner != nullptr ? GetPrompt().ChooseOpenFiles(_("Select image"), ImageFileWildcard(true),
                                                       wxString(), this, current)
                         : std::vector<wxString>();
    std::vector<wxString> paths = chosen;
    if (owner == nullptr) {
        const wxString path = GetPrompt().ChooseOpenFile(_("Select image"), ImageFileWildcard(true),
                                                         wxString(), this, current);
        if (!path.empty())
            paths.push_back(path);
    }
    if (paths.empty())
        return false;

    if (owner == nullptr) {
        // The chosen path is turned into its stored form, and that same form is loaded and kept in
        // backgroundFile.
        const wxString stored = MakeExImagePath(paths.front());
        // Loaded aside first, so a file that fails keeps the old picture too.
        wxBitmap loaded;
        if (!LoadExImage(loaded, stored)) {
            ShowErrorBox(_("Cannot load bitmap file: ") + stored);
            return false;
        }
        panel->background = loaded;
        panel->backgroundFile = stored;
        // ApplyBackgroundSize runs after the new bitmap is in place, then the panel is repainted
        // in full.
        panel->ApplyBackgroundSize();
        panel->Refresh(true);
        return true;
    }
    // Several chosen files fill the pictures one after another, starting at the edited one and
    // wrapping around. With picture 1 of 3 and three files, pictures 1, 2 and 0 are set.
    for (const wxString& path : paths) {
        owner->fileNames[picture] = MakeExImagePath(path);
        // The owner was found through one of its own file names, so its list holds at least one
        // entry and the modulo never divides by zero.
        picture = (picture + 1) % owner->fileNames.size();
    }
    // All of the owner's pictures are reloaded; a non-empty result is an error text that is shown
    // and ends the edit with false.
    const wxString error = owner->LoadBitmaps(-1);
    if (!error.empty()) {
        ShowErrorBox(error);
        return false;
    }
    panel->Refresh(true);
    return true;
}

bool DispoEd::PromptObjectImageFile(DispoRowData& row, const DispoItemData& item)
{
    OrgFile* organ = theOrgan;
    wxString* field = TextField(row);
    const int kind = row.editKind;
    // Only the four picture-file kinds are handled; kind - PictureFile1 gives the offset 0 to 3.
    if (organ == nullptr || field == nullptr || kind < EditKind::PictureFile1 ||
        kind > EditKind::PictureFile4)
        return false;
    int picture = -1;
    OrgLabel* label = nullptr;
    // Buttons take only kinds 1 and 2: slot 5 with PictureFile2 gives entry 11. Drawstops take all
    // four: slot 2 with PictureFile3 gives 4*2+2 = 10. Labels use their index in Labels.
    if (item.type == ButtonImage && item.index >= 0 && item.index < ButtonSlotCount &&
        kind <= EditKind::PictureFile2)
        picture = 2 * item.index + (kind - EditKind::PictureFile1);
    else if (item.type == DrawstopImage && item.index >= 0 && item.index < DrawstopSlotCount)
        picture = 4 * item.index + (kind - EditKind::PictureFile1);
    else if (item.type == Label && item.index >= 0 &&
             static_cast<size_t>(item.index) < organ->Labels.size())
        label = organ->Labels[static_cast<size_t>(item.index)].get();
    if (picture < 0 && label == nullptr)
        return false;

    // This chooser leaves out the scrambled picture types and opens at the name now stored in the
    // field.
    const wxString path = GetPrompt().ChooseOpenFile(_("Select image"), ImageFileWildcard(false),
                                                     wxString(), this, *field);
    if (path.empty())
        return false;
    const wxString folder = DispositionFolder(*organ);
    // A label is loaded from the chosen path but stores the path relative to the disposition
    // folder, written with forward slashes. When the folder is empty the full path is stored.
    if (label != nullptr) {
        const wxString error = label->LoadImage(path, false);
        if (!error.empty()) {
            ShowErrorBox(error);
            return false;
        }
        wxFileName relative(path);
        if (!folder.empty())
            relative.MakeRelativeTo(folder);
        label->imageFile = relative.GetFullPath(wxPATH_UNIX);
    } else {
        const bool button = item.type == ButtonImage;
        OrgImage image;
        // Slot pictures are loaded at the fixed skin size of their type. Buttons and drawstops
        // keep the full chosen path as their file name.
        if (!LoadSkinImage(path, folder, button ? SkinButtonWidth : SkinDrawstopWidth,
                           button ? SkinButtonHeight : SkinDrawstopHeight, image)) {
            ShowErrorBox(_("Cannot load bitmap file: ") + path);
            return false;
        }
        if (button) {
            organ->ButtonImages[picture] = std::move(image);
            organ->ButtonImageFiles[picture] = path;
        } else {
            // The grey copy is made from image before image is moved into DrawstopImages, because
            // the move leaves image in an unspecified state.
            organ->DrawstopImagesGrey[picture] = GetImageCodec().Greyscale(image, 0.2, 0.2, 0.2);
            organ->DrawstopImages[picture] = std::move(image);
            organ->DrawstopImageFiles[picture] = path;
        }
    }
    // The console view is rebuilt after every successful change, so the new picture shows.
    RebuildConsoleView();
    return true;
}

// ---- Skins ----

bool DispoEd::AskSkinPassword()
{
    // While the delay after a wrong entry runs, the call returns false without prompting.
    if (GetClock().NowMs() < skinRetryAfterMs_.Get())
        return false;
    wxString entry;
    // Cancel or an empty entry does not count as wrong and starts no delay.
    if (!GetPrompt().AskPassword(_("Enter the password:"), "Enter Password", entry) ||
        entry.empty())
        return false;
    if (IsSkinPassword(entry)) {
        skinUnlocked = true;
        return true;
    }
    ShowEditorMessage(_("Invalid password!"));
    // The delay counts from the moment the error message has been shown.
    skinRetryAfterMs_.Set(GetClock().NowMs() + SkinRetryDelayMs);
    return false;
}

void DispoEd::OnTreeRightClick(const wxTreeItemId& item)
{
    if (!item.IsOk())
        return;
    // Only panel items react; items without data and items of any other type are ignored.
    const auto* data = static_cast<const DispoItemData*>(tree->GetItemData(item));
    ExFrame* frame = data != nullptr && data->type == Panel ? PanelOf(*data) : nullptr;
    if (frame == nullptr)
        return;
    if (!skinUnlocked) {
        // A right answer only unlocks; the next right click offers the command.
        AskSkinPassword();
        return;
    }
    // Once unlocked, a right click toggles the skin state: a plain panel is saved as a skin, and a
    // skin becomes a plain panel again after the user confirms.
    if (frame->skinName.empty()) {
        wxString name;
        if (!GetPrompt().AskText(
                _("Give a filename to convert this panel to skin. Just name without extension!"),
                _("Save the panel as skin"), name) ||
            name.empty())
            return;
        // The name becomes a file in the skin folder and a group of it.
        if (!IsSafeSkinName(name)) {
            ShowEditorMessage(_("This name cannot be the name of a skin file: ") + name);
            return;
        }
        // The auto-save timer is restarted after each change of skin state.
        frame->skinName = name;
        RestartAutoSaveTimer();
        if (!frame->SaveSkinFile())
            ShowErrorBox(_("Cannot write the skin file: ") + frame->GetSkinFilePath());
    } else {
        if (GetPrompt().ShowMessage(
                _("This is a skin. Are you sure to include into dispo as a panel?"),
                _("Skin import"), wxYES_NO | wxYES_DEFAULT | wxICON_QUESTION | wxCENTRE) != wxYES)
            return;
        // Clearing skinName makes the frame a plain panel, so Editable no longer depends on the
        // unlock.
        frame->skinName.clear();
        RestartAutoSaveTimer();
    }
    // The panel moves between the frame's panels and skins menus.
    RefreshPanelMenus();
    // The item's text is rebuilt from the changed frame.
    tree->SetItemText(item, GetItemText(*data));
}

// ---- Wiring ----

void InstallPanelOperations(DispoEdTables& t)
{
    // The Panels folder shows one row, the panel count, with no field behind it.
    t.fill[Panels] = [](DispoEd& ed, const DispoItemData&) {
        PanelRows(ed).Add(_("Number of panels"), RowFormat::PanelCount, {}, EditKind::None);
    };
    t.fill[Panel] = FillPanelRows;
    t.fill[PanelControl] = FillPanelControlRows;
    t.fill[PanelKeyboard] = FillPanelKeyboardRows;
    t.fill[ButtonImage] = [](DispoEd& ed, const DispoItemData& data) {
        if (OrgFile* organ = theOrgan)
            FillButtonImageRows(ed, *organ, data.index);
    };
    t.fill[DrawstopImage] = [](DispoEd& ed, const DispoItemData& data) {
        if (OrgFile* organ = theOrgan)
            FillDrawstopImageRows(ed, *organ, data.index);
    };
    t.add[Panels] = [](DispoEd& ed, const DispoItemData&) { return ed.AddPanel(); };
    // Adding from a panel item adds a new panel, the same as adding from the folder.
    t.add[Panel] = t.add[Panels];
    t.remove[Panel] = [](DispoEd& ed, const DispoItemData& data) { return ed.DeletePanel(data); };
    t.move[PanelControl] = MovePanelControl;

    // The edits of a row that need the selected item.
    using Edit = bool (DispoEd::*)(DispoRowData&, const DispoItemData&);
    // Turns a DispoEd member that needs an item into the table's (editor, row) form. It reads the
    // current selection, returns false without one, and passes a copy of its type, indices and
    // object.
    auto withItem = [](Edit edit) {
        return [edit](DispoEd& ed, DispoRowData& row) {
            const DispoItemData* selected = ed.SelectedItemData();
            if (selected == nullptr)
                return false;
            const DispoItemData item(selected->type, selected->index, selected->parentIndex,
                                     selected->object);
            return (ed.*edit)(row, item);
        };
    };
    t.modify[EditKind::ImageFile] = withItem(&DispoEd::PromptImageFile);
    t.modify[EditKind::BitmapCount] = withItem(&DispoEd::PromptBitmapCount);
    t.modify[EditKind::KeyCount] = withItem(&DispoEd::PromptKeyCount);
    t.modify[EditKind::ObjectShown] = withItem(&DispoEd::TogglePanelObjectShown);
    // All four picture-file kinds share one handler, which tells them apart by row.editKind.
    for (int kind = EditKind::PictureFile1; kind <= EditKind::PictureFile4; ++kind)
        t.modify[static_cast<size_t>(kind)] = withItem(&DispoEd::PromptObjectImageFile);
}
