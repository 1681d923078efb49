#pragma once
// The editor's prompts for one picture of a bitmap panel's object: its
// position (also the OFF and ON pictures of a panel keyboard's keys), its
// click rectangle, and the caption's offset and 3D turn on it. Each finds the
// picture the selected row stands for, marks it on the panel while its dialog
// is open and answers true when the user confirmed the dialog.
//
// The dialogs write the object through the preview callback; the prompts
// only mark and unmark. Without an organ, a panel, an object at the item's
// index or a picture the row points at, a prompt answers false at once and
// opens nothing.
class DispoEd;
class DispoItemData;
struct DispoEdTables;
struct DispoRowData;

bool PromptBitmapPosition(DispoEd& editor, DispoRowData& row, const DispoItemData& item);
bool PromptClickRect(DispoEd& editor, DispoRowData& row, const DispoItemData& item);
bool PromptCaptionOffset(DispoEd& editor, DispoRowData& row, const DispoItemData& item);
bool PromptCaption3D(DispoEd& editor, DispoRowData& row, const DispoItemData& item);

// Puts the four prompts into the editor's table of edit kinds.
void InstallPanelObjectPrompts(DispoEdTables& tables);
