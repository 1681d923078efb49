#pragma once
// The editor's prompts for how the console looks: a control's shortcut key,
// colours, font faces and sizes, the background pictures, the button style and
// the console's size. Each opens its dialog over the editor for the selected
// row and answers true when the user confirmed it.
//
// The shortcut, colour and face prompts write the field themselves after OK.
// The size, background, style and screen-size dialogs write nothing: their
// reports go through the preview callback, which writes the model and shows
// the change at once, and their last report on going keeps the confirmed
// value or puts the old one back.
class DispoEd;
class DispoItemData;
struct DispoEdTables;
struct DispoRowData;

bool PromptShortcutKey(DispoEd& editor, DispoRowData& row, const DispoItemData& item);
bool PromptColour(DispoEd& editor, DispoRowData& row, const DispoItemData& item);
bool PromptFontName(DispoEd& editor, DispoRowData& row, const DispoItemData& item);
bool PromptFontSize(DispoEd& editor, DispoRowData& row, const DispoItemData& item);
// These three need a loaded organ; without one they answer false at once.
bool PromptBackgrounds(DispoEd& editor, DispoRowData& row, const DispoItemData& item);
bool PromptButtonStyle(DispoEd& editor, DispoRowData& row, const DispoItemData& item);
bool PromptScreenSize(DispoEd& editor, DispoRowData& row, const DispoItemData& item);

// Puts the seven prompts into the editor's table of edit kinds.
void InstallAppearancePrompts(DispoEdTables& tables);
