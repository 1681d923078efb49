/*
 * Implements the console-look prompts for the editor's edit-kind table. Each reads the row's field
 * through FieldOf, which yields null when the variant holds another type, so a row wired to the
 * wrong member answers false without opening a dialog. The shortcut, colour and face prompts write
 * the field themselves; the font size prompt aims the editor's preview context at the font's two
 * size members before its dialog opens, and the other dialogs are only shown.
 * InstallAppearancePrompts wraps each prompt in a table slot that supplies the selected tree item.
 */
#include "editor_dialogs/AppearancePrompts.h"

#include "editor/DispoEd.h"
#include "editor/DispoEdTables.h"
#include "editor/DispoItemData.h"
#include "editor/DispoRowData.h"
#include "editor_dialogs/ColorDlg.h"
#include "editor_dialogs/ConsoleLookDlgs.h"
#include "editor_dialogs/FontDlgs.h"
#include "files/OrgFile.h"
#include "foundation/OrgIniVocab.h"
#include "model/OrgControl.h"
#include "model/OrgFont.h"
#include "model/ShortcutEditor.h"

namespace {

template <typename T> T* FieldOf(const DispoRowData& row)
{
    // get_if on the variant's address gives null unless the active alternative is exactly T*, so
    // an int16_t request also rejects OrgRelaxed<int16_t>* rows.
    T* const* field = std::get_if<T*>(&row.field);
    return field != nullptr ? *field : nullptr;
}

// The style rows: a control's style counts the organ's default as 0; the
// organ's own default style is stored counted from 0.
constexpr int MaxButtonStyle = 15;

} // namespace

bool PromptShortcutKey(DispoEd& editor, DispoRowData& row, const DispoItemData& item)
{
    int16_t* field = FieldOf<int16_t>(row);
    if (field == nullptr)
        return false;
    // An item without an object, such as a folder, gives the shortcut dialog an empty label.
    const wxString label = item.object != nullptr ? item.object->name : wxString();
    // Only the low byte is a shortcut code; a larger stored value shows as it.
    int code = static_cast<uint16_t>(*field) & 0xFF;
    if (!EditControlShortcut(&editor, label, code))
        return false;
    *field = static_cast<int16_t>(code & 0xFF);
    return true;
}

bool PromptColour(DispoEd& editor, DispoRowData& row, const DispoItemData&)
{
    OrgColour* field = FieldOf<OrgColour>(row);
    if (field == nullptr)
        return false;
    ColorDlg dialog(&editor);
    dialog.SetCurrentColour(*field);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    // The opacity is no part of the choice.
    *field = OrgColour(dialog.colour.red, dialog.colour.green, dialog.colour.blue, field->alpha);
    editor.RebuildConsoleView();
    return true;
}

bool PromptFontName(DispoEd& editor, DispoRowData& row, const DispoItemData& item)
{
    wxString* field = FieldOf<wxString>(row);
    if (field == nullptr)
        return false;
    // The dialog is told whether the selected item carries an object.
    FontnameDlg dialog(&editor, item.object != nullptr);
    dialog.SetFontName(*field);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    *field = dialog.GetFontName();
    editor.RebuildConsoleView();
    return true;
}

bool PromptFontSize(DispoEd& editor, DispoRowData& row, const DispoItemData&)
{
    OrgFont* font = FieldOf<OrgFont>(row);
    if (font == nullptr)
        return false;
    // The dialog's reports are the pair (x size, size) of this font.
    editor.preview.field = DispoInt16Pair{&font->xSize, &font->size};
    bool confirmed = false;
    {
        FontsizeDlg dialog(&editor, font->xSize, font->size);
        confirmed = dialog.ShowModal() == wxID_OK;
    }
    return confirmed;
}

bool PromptBackgrounds(DispoEd& editor, DispoRowData&, const DispoItemData&)
{
    OrgFile* organ = theOrgan;
    if (organ == nullptr)
        return false;
    OrgBkgndDlg dialog(&editor, organ->DispConsoleBackgroundImageNum,
                       organ->DispDrawstopBackgroundImageNum, organ->DispKeyHorizBackgroundImageNum,
                       organ->DispKeyVertBackgroundImageNum,
                       organ->DispDrawstopInsetBackgroundImageNum);
    return dialog.ShowModal() == wxID_OK;
}

bool PromptButtonStyle(DispoEd& editor, DispoRowData& row, const DispoItemData&)
{
    OrgFile* organ = theOrgan;
    int16_t* field = FieldOf<int16_t>(row);
    if (organ == nullptr || field == nullptr)
        return false;
    // Compared by address, not by value: only the organ's own DispButtonStyle member is the organ
    // default. Example: with that member at 2, a control's dialog shows default number 3, while
    // the organ's own row shows 0.
    const bool organDefault = field == &organ->DispButtonStyle;
    const int defaultNumber = organDefault ? 0 : organ->DispButtonStyle + 1;
    BtnStyleDlg dialog(&editor, *field, MaxButtonStyle, defaultNumber);
    return dialog.ShowModal() == wxID_OK;
}

bool PromptScreenSize(DispoEd& editor, DispoRowData&, const DispoItemData&)
{
    OrgFile* organ = theOrgan;
    if (organ == nullptr)
        return false;
    // Each axis has its own presets: a width that equals a height preset
    // stays a pixel count.
    ScrsizeDlg dialog(&editor, ScreenSizePresetOf(organ->DispScreenSizeHoriz, false),
                      ScreenSizePresetOf(organ->DispScreenSizeVert, true));
    return dialog.ShowModal() == wxID_OK;
}

void InstallAppearancePrompts(DispoEdTables& tables)
{
    using Prompt = bool (*)(DispoEd&, DispoRowData&, const DispoItemData&);
    const std::pair<int, Prompt> prompts[] = {
        {EditKind::ShortcutKey, PromptShortcutKey}, {EditKind::Colour, PromptColour},
        {EditKind::FontName, PromptFontName},       {EditKind::FontSize, PromptFontSize},
        {EditKind::Backgrounds, PromptBackgrounds}, {EditKind::ButtonStyle, PromptButtonStyle},
        {EditKind::ScreenSize, PromptScreenSize},
    };
    for (const auto& [kind, prompt] : prompts)
        tables.modify[static_cast<size_t>(kind)] = [prompt = prompt](DispoEd& editor,
                                                                     DispoRowData& row) {
            // The selected item is looked up each time "&Modify" runs; with nothing selected the
            // prompt is skipped and the row counts as unchanged.
            const DispoItemData* item = editor.SelectedItemData();
            return item != nullptr && prompt(editor, row, *item);
        };
}
