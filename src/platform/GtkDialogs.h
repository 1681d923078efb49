#pragma once
// The toolkit's own dialogs (the file choosers above all) run a loop that only
// an answer ends, and the framework does not list them among its windows.
// Nothing happens outside GTK.
#include <vector>

// Whether `widget` (a window's native handle) is a GTK dialog of the toolkit's
// own, such as a file chooser, rather than a window the program builds.
bool IsNativeDialog(void* widget);
// Every such dialog shown now, by its native handle: the program's own (a
// chooser, a message box) and those the toolkit opens by itself (its question
// whether to replace a file, over its chooser).
std::vector<void*> ShownNativeDialogs();
// Answers every such dialog shown now with Cancel, as its Cancel button
// would, which ends its loop; the number answered.
int CancelNativeDialogs();
// Answers the one toolkit dialog `widget` with Cancel, as its Cancel button
// would; false when it is no such dialog.
bool CancelNativeDialog(void* widget);
// Closes every toolkit menu shown now (a popup menu, whose loop then returns,
// or a menu of the menu bar), as Escape would; the number closed.
int CloseNativeMenus();
