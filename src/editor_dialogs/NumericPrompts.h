#pragma once
// The editor's prompts for single whole numbers: the organ's amplitude,
// volume and console grid counts, a manual's port, volume and keys, control
// images, a stop's volume, pitch and pipe range, a coupler's key shift, a
// windchest's pan, an enclosure's closed volume and a label's frame. Each
// opens a NumDlg over the editor that offers only the values the organ can
// hold; the dialog's reports write the model at once (see ApplyPreviewValue),
// and its last report keeps the confirmed value or puts the old one back.
struct DispoEdTables;

// Puts the numeric prompts into the editor's table of edit kinds.
void InstallNumericPrompts(DispoEdTables& tables);
