#pragma once
// The editor's prompt that links an object of a bitmap panel to an organ
// control ("Control" row): it opens the controller selection over the editor
// and applies the choice. A chosen control becomes the object's link; an
// object without a caption takes the control's full name as its caption
// (line breaks kept) and draws it into all its pictures; "Clear" removes the
// link. The panel then shows the new control's state at once. Answers true
// for a new link or a cleared one; false, without a dialog, when there is no
// organ, the item has no panel, the object index lies outside the panel's
// list or the row does not edit that object's link.
class DispoEd;
class DispoItemData;
struct DispoEdTables;
struct DispoRowData;

bool PromptPanelControl(DispoEd& editor, DispoRowData& row, const DispoItemData& item);

// Puts the prompt into the editor's table of edit kinds.
void InstallPanelControlPrompt(DispoEdTables& tables);
