#pragma once
// What one item of the disposition editor's object tree stands for. Every
// operation of the editor (rows, add, delete, move, modify) works from the
// selected item's record; a rebuilt tree is found back by searching them.
#include <wx/treebase.h>

class OrgControl;

// The item types, in the tree's order of folders and objects. A folder's type
// is even below 28 (but 18, the specials folder, holds objects of several
// kinds); the type after a folder is that of the objects in it.
namespace DispoItem {
enum Type : int {
    Root = 0,
    Organ = 1,
    Manuals = 2,
    Manual = 3,
    Stops = 4,
    Stop = 5,
    Couplers = 6,
    Coupler = 7,
    Divisionals = 8,
    Divisional = 9,
    Windchests = 10,
    Windchest = 11,
    Enclosures = 12,
    Enclosure = 13,
    Tremulants = 14,
    Tremulant = 15,
    Generals = 16,
    General = 17,
    Specials = 18,
    SpecialGeneral = 19,
    FixGenerals = 20,
    FixGeneral = 21,
    Labels = 22,
    Label = 23,
    Pistons = 24,
    Piston = 25,
    Panels = 26,
    Panel = 27,
    PanelKeyboards = 28,
    PanelKeyboard = 29,
    PanelControls = 30,
    PanelControl = 31,
    RegLocker = 32,
    Sostenuto = 33,
    Layouts = 34,
    ConsoleLayout = 35,
    Images = 36,
    ButtonImages = 37,
    DrawstopImages = 38,
    ButtonImage = 39,
    DrawstopImage = 40,
    AddCollectives = 41,
    AddCollective = 42,
    SubCollectives = 43,
    SubCollective = 44,
    CrescendoInhibitor = 45,
    Count = 46
};

// Items that stand for a container, not an object: selecting them by object
// (a panel's controls folder carries the panel) must pass them by.
bool IsFolder(int type);
} // namespace DispoItem

class DispoItemData : public wxTreeItemData {
public:
    DispoItemData(int type_, int index_, int parentIndex_, OrgControl* object_)
        : type(type_), index(index_), parentIndex(parentIndex_), object(object_)
    {
    }

    int type = 0;
    // The object's index in its list; -1 and -2 for the two objects of one kind
    // in the specials folder; -1 for a panel; -1 - panel index for a panel
    // keyboard.
    int index = 0;
    // The manual of items below a manual and of a panel keyboard; -1 - panel
    // index for a panel object; -1 for a panel; 0 otherwise.
    int parentIndex = 0;
    // Null for folders; the panel window for a panel's items but its keyboards
    // folder. Not owned.
    OrgControl* object = nullptr;
};
