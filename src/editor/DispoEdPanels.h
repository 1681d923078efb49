#pragma once
// The editor's side of the bitmap panels and of the console's image slots:
// their rows, the panel edits, and the dialog that names a new panel.
#include <wx/string.h>

#include <functional>
#include <optional>

class DispoEd;
class DispoItemData;
class wxWindow;
struct DispoEdTables;

// Shows the dialog that names a new panel, modally over `parent`. After OK it
// answers the name: a plain panel's name, or a line feed followed by the name
// of a skin in the skin folder. None for anything but OK. The dialog lives
// above the editor; the program installs it at start-up, and without one no
// panel can be added.
using AddPanelDialog = std::function<std::optional<wxString>(wxWindow* parent)>;
AddPanelDialog SetAddPanelDialog(AddPanelDialog dialog);

// A panel object changes places with object `target` of the same panel;
// the painting order follows. Reports true.
bool MovePanelControl(DispoEd& editor, const DispoItemData& item, int target);

// The entry that unlocks the skin commands, compared in this one place.
bool IsSkinPassword(const wxString& entry);

// The wildcard of the image choosers: "Image files " and every picture type
// the program reads, with the scrambled panel pictures when `scrambled`.
wxString ImageFileWildcard(bool scrambled);

// Enters the panel and image-slot rows and edits into `tables`.
void InstallPanelOperations(DispoEdTables& tables);
