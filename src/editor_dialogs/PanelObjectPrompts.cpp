#include "editor_dialogs/PanelObjectPrompts.h"

#include "console/ExFrame.h"
#include "console/ExPanelObjects.h"
#include "editor/DispoEd.h"
#include "editor/DispoEdTables.h"
#include "editor/DispoItemData.h"
#include "editor/DispoRowData.h"
#include "editor_dialogs/PanelBitmapDlgs.h"
#include "files/OrgFile.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {

// What a picture row stands for: the object or key, its place, the picture.
struct Picture {
    ExFrame* frame = nullptr;
    tExControlBmps* owner = nullptr;
    tExControl* object = nullptr; // null for a key
    int slot = -1;                // the keyboard slot of a key, else -1
    int index = -1;               // the object's or key's index
    int bitmap = -1;
};

// The first 16-bit member of the row's field: a position, offset, turn or
// rectangle is found by the address of its first value.
const int16_t* FirstMember(const DispoField& field)
{
    if (const auto* pair = std::get_if<DispoInt16Pair>(&field))
        return pair->first;
    if (const auto* quad = std::get_if<DispoInt16Quad>(&field))
        return quad->v[0];
    return nullptr;
}

// The picture of `list` (last first) whose entry's first member is `first`.
template <typename T> int FindEntry(std::vector<T>& list, const int16_t* first)
{
    if (first == nullptr)
        return -1;
    for (size_t j = list.size(); j-- > 0;)
        if (&list[j].x == first)
            return static_cast<int>(j);
    return -1;
}

ExFrame* FrameOf(const DispoItemData& item)
{
    auto* frame = dynamic_cast<ExFrame*>(item.object);
    return frame != nullptr && frame->panel != nullptr ? frame : nullptr;
}

// The object of a panel object's row and the entry of its list (chosen by
// `list`) that the edited field is; none when any of it is missing.
template <typename List>
std::optional<Picture> FindObjectPicture(const DispoEd& editor, const DispoItemData& item,
                                         List list)
{
    ExFrame* frame = theOrgan != nullptr ? FrameOf(item) : nullptr;
    if (frame == nullptr || item.index < 0 ||
        static_cast<size_t>(item.index) >= frame->panel->objects.size())
        return std::nullopt;
    tExControl& object = frame->panel->objects[static_cast<size_t>(item.index)];
    const int bitmap = FindEntry(object.*list, FirstMember(editor.preview.field));
    if (bitmap < 0)
        return std::nullopt;
    return Picture{frame, &object, &object, -1, item.index, bitmap};
}

// A position row: of a panel object, or of a key of the keyboard in the
// item's slot (the keys searched from the last).
std::optional<Picture> FindPositionPicture(const DispoEd& editor, const DispoItemData& item)
{
    if (item.parentIndex < 0)
        return FindObjectPicture(editor, item, &tExControl::positions);
    ExFrame* frame = theOrgan != nullptr ? FrameOf(item) : nullptr;
    if (frame == nullptr || static_cast<size_t>(item.parentIndex) >= frame->panel->keyboards.size())
        return std::nullopt;
    auto& keys = frame->panel->keyboards[static_cast<size_t>(item.parentIndex)].keys;
    const int16_t* first = FirstMember(editor.preview.field);
    for (size_t k = keys.size(); k-- > 0;) {
        const int bitmap = FindEntry(keys[k].positions, first);
        if (bitmap >= 0)
            return Picture{frame, &keys[k], nullptr, item.parentIndex, static_cast<int>(k), bitmap};
    }
    return std::nullopt;
}

// Marks the edited picture for as long as it lives, however the prompt ends
// (an exception included): the picture is selected, so the panel frames it,
// and for the click rectangle the editor says so, so the panel frames that
// rectangle instead. Going, it unmarks and gives the frame back for the next
// dialog. The caption prompts end the selection before their dialog's last
// report (see there); the others after it.
class PictureMark {
public:
    PictureMark(DispoEd& editor, const Picture& picture, bool clickRect)
        : editor_(editor), owner_(*picture.owner), panel_(*picture.frame->panel),
          clickRect_(clickRect)
    {
        if (clickRect_)
            editor_.clickRectEditing = true;
        owner_.fixedIndex = static_cast<int16_t>(picture.bitmap);
        panel_.Refresh(true);
    }
    ~PictureMark()
    {
        if (clickRect_)
            editor_.clickRectEditing = false;
        owner_.fixedIndex = -1;
        owner_.hideFrame = false;
        // The frame goes from the panel whether or not the dialog changed it.
        panel_.Refresh(true);
    }
    PictureMark(const PictureMark&) = delete;
    PictureMark& operator=(const PictureMark&) = delete;

private:
    DispoEd& editor_;
    tExControlBmps& owner_;
    ExPanel& panel_;
    bool clickRect_;
};

} // namespace

bool PromptBitmapPosition(DispoEd& editor, DispoRowData&, const DispoItemData& item)
{
    const std::optional<Picture> picture = FindPositionPicture(editor, item);
    if (!picture)
        return false;
    // The dialog goes before the mark: its last report sets the frame flag,
    // which the mark then clears.
    const PictureMark mark(editor, *picture, false);
    ExXYDlg dialog(&editor, picture->frame, picture->slot, picture->index, picture->bitmap);
    return dialog.ShowModal() == wxID_OK;
}

bool PromptClickRect(DispoEd& editor, DispoRowData&, const DispoItemData& item)
{
    const std::optional<Picture> picture = FindObjectPicture(editor, item, &tExControl::clickRects);
    if (!picture)
        return false;
    // The dialog's last report writes the rectangle of the selected picture,
    // so the mark ends after it.
    const PictureMark mark(editor, *picture, true);
    ExClkRectDlg dialog(&editor, picture->frame, picture->index, picture->bitmap);
    return dialog.ShowModal() == wxID_OK;
}

namespace {

// The caption prompts: the object's captions are redrawn at each report;
// the last one comes when no picture is selected any more, so that every
// picture of the object gets its caption anew.
template <typename Make> bool RunCaptionDialog(DispoEd& editor, const Picture& picture, Make make)
{
    editor.preview.panelObject = picture.object;
    auto dialog = make();
    bool confirmed = false;
    {
        const PictureMark mark(editor, picture, false);
        confirmed = dialog->ShowModal() == wxID_OK;
    }
    // The dialog goes only now, after the mark.
    return confirmed;
}

} // namespace

bool PromptCaptionOffset(DispoEd& editor, DispoRowData&, const DispoItemData& item)
{
    const std::optional<Picture> picture =
        FindObjectPicture(editor, item, &tExControl::captionOffsets);
    if (!picture)
        return false;
    return RunCaptionDialog(editor, *picture, [&] {
        return std::make_unique<ExOfsDlg>(&editor, picture->frame, picture->index, picture->bitmap);
    });
}

bool PromptCaption3D(DispoEd& editor, DispoRowData&, const DispoItemData& item)
{
    const std::optional<Picture> picture = FindObjectPicture(editor, item, &tExControl::rotations);
    if (!picture)
        return false;
    return RunCaptionDialog(editor, *picture, [&] {
        return std::make_unique<Rot3DDlg>(
            &editor, picture->object->rotations[static_cast<size_t>(picture->bitmap)]);
    });
}

void InstallPanelObjectPrompts(DispoEdTables& tables)
{
    using Prompt = bool (*)(DispoEd&, DispoRowData&, const DispoItemData&);
    const std::pair<int, Prompt> prompts[] = {
        {EditKind::BitmapPosition, PromptBitmapPosition},
        {EditKind::CaptionOffset, PromptCaptionOffset},
        {EditKind::Caption3D, PromptCaption3D},
        {EditKind::ClickRect, PromptClickRect},
    };
    for (const auto& [kind, prompt] : prompts)
        tables.modify[static_cast<size_t>(kind)] = [prompt = prompt](DispoEd& editor,
                                                                     DispoRowData& row) {
            const DispoItemData* item = editor.SelectedItemData();
            return item != nullptr && prompt(editor, row, *item);
        };
}
