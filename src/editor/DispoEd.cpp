/*
 * Runs the disposition editor: a tree of the loaded organ's objects, a parameter list for the
 * selected item, and buttons that add, delete, move and modify. Each tree item carries a
 * DispoItemData record (type, index, parent index, object), and each list row carries a
 * DispoRowData record that ClearRows deletes. The per-type work of filling, adding, deleting,
 * moving, prompting and saving comes from EditorTables. Selecting an item refills the list. Every
 * structural change rebuilds the tree from the organ and reselects by type and indices. While the
 * editor is open it is the registered link, the preview target and the owner of the position
 * hooks; Retire undoes this once.
 */
#include "editor/DispoEd.h"

#include "combination/OrgPiston.h"
#include "combination/OrgRegSet.h"
#include "console/ExFrame.h"
#include "console/ExFrameList.h"
#include "console/PelmorPanel.h"
#include "editor/DispoEdRows.h"
#include "editor/DispoEdTables.h"
#include "editor/DispoRowData.h"
#include "editor/PreviewCallback.h"
#include "files/OrgDispWriter.h"
#include "files/OrgFile.h"
#include "combination/OrgCombinationHooks.h"
#include "intonation/ADSRDlg.h"
#include "model/OrgControlHooks.h"
#include "model/ConsolePanelLink.h"
#include "model/OrgCoupler.h"
#include "model/OrgCrescInhib.h"
#include "model/OrgEnclosure.h"
#include "model/OrgFrameLink.h"
#include "model/OrgLabel.h"
#include "model/OrgLocker.h"
#include "model/OrgStop.h"
#include "model/OrgTremulant.h"
#include "model/OrgWindchest.h"
#include "model/SostenutoCpl.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>
#include <functional>
#include <set>
#include <tuple>
#include <vector>

namespace DispoItem {
// Folders are items that list other items. The searches by object leave them out because a folder
// record can carry its panel's frame as object, as the controls folder does.
bool IsFolder(int type)
{
    switch (type) {
    case Root:
    case Manuals:
    case Stops:
    case Couplers:
    case Divisionals:
    case Windchests:
    case Enclosures:
    case Tremulants:
    case Generals:
    case Specials:
    case FixGenerals:
    case Labels:
    case Pistons:
    case Panels:
    case PanelKeyboards:
    case PanelControls:
    case Layouts:
    case Images:
    case ButtonImages:
    case DrawstopImages:
    case AddCollectives:
    case SubCollectives:
        return true;
    default:
        return false;
    }
}
} // namespace DispoItem

namespace {

using namespace DispoItem;

// The type of the objects an add on an item of `type` creates: a folder's
// objects, or the item's own kind.
int ObjectTypeOf(int type)
{
    switch (type) {
    case PanelControls:
        return PanelControl;
    case Layouts:
        return ConsoleLayout;
    case AddCollectives:
        return AddCollective;
    case SubCollectives:
        return SubCollective;
    default:
        // Within Manuals to Panels, an even type other than Specials is taken as a folder whose
        // objects are the next type up, so the Stops folder yields Stop. Any other type, such as
        // an object item itself, maps to itself.
        return type >= Manuals && type <= Panels && type % 2 == 0 && type != Specials ? type + 1
                                                                                      : type;
    }
}

// The folder an object of `data`'s kind is listed in.
int FolderTypeOf(const DispoItemData& data)
{
    switch (data.type) {
    case SpecialGeneral:
    case RegLocker:
    case Sostenuto:
    case CrescendoInhibitor:
        return Specials;
    case Coupler:
        // The bass and discant couplers sit in the specials folder under indices -1 and -2; the
        // other couplers are listed in their manual's couplers folder.
        return data.index < 0 ? Specials : Couplers;
    case PanelControl:
        return PanelControls;
    case ConsoleLayout:
        return Layouts;
    case AddCollective:
        return AddCollectives;
    case SubCollective:
        return SubCollectives;
    default:
        // For every other kind, the folder is taken as the type one below the object type, the
        // reverse of ObjectTypeOf.
        return data.type - 1;
    }
}

// The panel window behind a panel item, or null.
ExFrame* PanelOf(const DispoItemData& data)
{
    // Panel items, and the keyboard and control items under them, carry the panel's ExFrame as
    // object, so the cast yields it; for any other object it gives null.
    return dynamic_cast<ExFrame*>(data.object);
}

bool IsLockedSkin(const DispoItemData& data, bool skinUnlocked)
{
    const ExFrame* panel = PanelOf(data);
    // A panel drawn from a skin stays closed to control changes until the builder unlocks skins in
    // this editor.
    return panel != nullptr && !panel->skinName.empty() && !skinUnlocked;
}

// What selecting an item of `data`'s kind allows: "&Add", and "&Delete" with
// or without "&Up" and "D&own".
struct ButtonRule {
    bool add = false;
    bool remove = false;
    bool move = false;
};

ButtonRule RuleFor(const DispoItemData& data, bool skinUnlocked)
{
    switch (data.type) {
    case Manuals:
    case Stops:
    case Couplers:
    case Divisionals:
    case Windchests:
    case Enclosures:
    case Tremulants:
    case Generals:
    case FixGenerals:
    case Labels:
    case Pistons:
    case Panels:
    case Layouts:
    case AddCollectives:
    case SubCollectives:
        return {true, false, false};
    case Manual:
    case Stop:
    case Divisional:
    case Windchest:
    case Enclosure:
    case Tremulant:
    case General:
    case FixGeneral:
    case Label:
    case Piston:
    case ConsoleLayout:
        return {true, true, true};
    // Panels and collectives keep their places: there is nothing to move.
    case Panel:
    case AddCollective:
    case SubCollective:
        return {true, true, false};
    case Coupler:
        // The bass and discant couplers of the specials folder have no place
        // in a list to move to.
        return {true, true, data.index >= 0};
    case SpecialGeneral:
    case RegLocker:
    case Sostenuto:
    case CrescendoInhibitor:
        return {true, true, false};
    case PanelControls:
        // On a locked skin panel, controls can be neither added nor deleted nor moved.
        return {!IsLockedSkin(data, skinUnlocked), false, false};
    case PanelControl: {
        const bool open = !IsLockedSkin(data, skinUnlocked);
        return {open, open, open};
    }
    default:
        return {};
    }
}

// Edit kinds whose change shows in other rows too.
bool ChangesOtherRows(int kind)
{
    switch (kind) {
    case EditKind::Backgrounds:
    case EditKind::ScreenSize:
    case EditKind::CouplerKeys:
    case EditKind::BitmapPosition:
    case EditKind::ImageFile:
    case EditKind::PanelControl:
        return true;
    default:
        // Picture files 1 to 4 are tested as one range of consecutive kinds.
        return kind >= EditKind::PictureFile1 && kind <= EditKind::PictureFile4;
    }
}

// Edit kinds that change how a panel object's caption is drawn into its
// pictures: the object draws them anew.
bool RedrawsBitmaps(int kind)
{
    switch (kind) {
    case EditKind::Colour:
    case EditKind::FontName:
    case EditKind::FontSize:
    case EditKind::TextSpacing:
    case EditKind::Caption:
        return true;
    default:
        return false;
    }
}

// None and ReadOnly name rows that cannot be edited.
bool IsEditable(int kind)
{
    // Kinds outside the open range between None and Count are rejected as well, so Modify can
    // index the modify table by any kind that passes.
    return kind > EditKind::None && kind < EditKind::Count && kind != EditKind::ReadOnly;
}

// The handler every value dialog reports to: it reaches the open editor, so a
// report that comes after the editor went does nothing.
void ReportPreviewValue(int a, int b, int c, int d, int e);

// An item of the tree known by what it shows and the items above it, so that
// it is found again in a tree built anew.
using TreePath = std::vector<std::tuple<int, int, int, wxString>>;

// Calls `visit` for every item below `item` with children, with its path.
void WalkFolders(const wxTreeCtrl& tree, const wxTreeItemId& item, TreePath& path,
                 const std::function<bool(const wxTreeItemId&, const TreePath&)>& visit)
{
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree.GetFirstChild(item, cookie); child.IsOk();
         child = tree.GetNextChild(item, cookie)) {
        const auto* data = static_cast<const DispoItemData*>(tree.GetItemData(child));
        // Leaves and items without a record are skipped, since only items with children can be
        // expanded.
        if (data == nullptr || !tree.ItemHasChildren(child))
            continue;
        // The path grows by one entry (type, index, parent index, text) per level and is popped
        // after the child's subtree. The visitor therefore sees the full chain from the top level
        // down to the item.
        path.emplace_back(data->type, data->index, data->parentIndex, tree.GetItemText(child));
        // Below a closed item there is nothing open to see.
        if (visit(child, path))
            WalkFolders(tree, child, path, visit);
        path.pop_back();
    }
}

} // namespace

DispoEd::DispoEd(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, _("Disposition Editor"), wxDefaultPosition,
               wxSize(420, DefaultHeight),
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxFRAME_FLOAT_ON_PARENT),
      autoSaveTimer(this, ID_AutoSaveTimer)
{
    // Skin panels start locked each time the editor opens, and the font rows start closed.
    skinUnlocked = false;
    fontRowsExpanded = false;
    // Registers this dialog as the open editor; Retire clears the link only if it still points
    // here.
    SetDispoEdLink(this);
    // With the editor open no skin panel is the main view: the frame comes
    // back, and the editor floats above it.
    if (theOrgan != nullptr)
        ShowSkinOrFrame();
    currentObject = nullptr;
    // Preview reports go to ReportPreviewValue, which finds the editor through the link instead of
    // holding this pointer.
    SetPreviewCallback(ReportPreviewValue);
    // While the editor is open, placing a control on an occupied cell asks.
    ControlHooks().checkDrawstopPosition = [](OrgDrawstop& drawstop, bool quiet) {
        return CheckDrawstopPositionConflict(drawstop, quiet);
    };
    CombinationHooks().checkPushbuttonPosition = [](OrgPushbutton& button, bool quiet) {
        return CheckPushbuttonPositionConflict(button, quiet);
    };
    // The backups of a written auto-save, and a failed write tried again. The
    // observer also serves when no editor is open, so it stays.
    SaveDispThread::SetEndObserver(&DispoEd::OnSaveEnded);

    auto* outer = new wxBoxSizer(wxVERTICAL);
    // The "..." button opens the tools menu through OnToolsButton.
    toolsButton =
        new wxButton(this, ID_Tools, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    outer->Add(toolsButton, 0, wxALL, 5);
    tree = new wxTreeCtrl(this, ID_Tree, wxDefaultPosition, wxDefaultSize,
                          wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT);
    // Tree and list share the height; neither claims room for all its rows.
    tree->SetMinSize(wxSize(-1, MinListHeight));
    outer->Add(tree, 1, wxEXPAND | wxALL, 5);
    auto* edits = new wxBoxSizer(wxHORIZONTAL);
    addButton = new wxButton(this, ID_Add, _("&Add"));
    deleteButton = new wxButton(this, ID_Delete, _("&Delete"));
    upButton = new wxButton(this, ID_Up, _("&Up"));
    downButton = new wxButton(this, ID_Down, _("D&own"));
    for (wxButton* button : {addButton, deleteButton, upButton, downButton})
        edits->Add(button, 0, wxALL, 5);
    outer->Add(edits, 0, wxALL, 0);
    list = new wxListView(this, ID_List, wxDefaultPosition, wxDefaultSize,
                          wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES);
    list->SetMinSize(wxSize(-1, MinListHeight));
    outer->Add(list, 1, wxEXPAND | wxALL, 5);
    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    modifyButton = new wxButton(this, ID_Modify, _("&Modify"));
    bottom->Add(modifyButton, 0, wxALL, 5);
    bottom->Add(new wxStaticText(this, wxID_ANY, wxString()), 1, wxALL, 5);
    // The stretching text keeps "&Close" at the right; a horizontal sizer
    // takes no horizontal alignment flag.
    bottom->Add(new wxButton(this, wxID_OK, _("&Close")), 0, wxALL, 5);
    outer->Add(bottom, 0, wxEXPAND | wxALL, 5);
    list->InsertColumn(0, _("Parameters"), wxLIST_FORMAT_LEFT, 200);
    list->InsertColumn(1, _("Values"), wxLIST_FORMAT_LEFT, 200);

    // Nothing is selected yet: no button acts on an item.
    for (wxButton* button : {addButton, deleteButton, upButton, downButton, modifyButton})
        button->Disable();

    // Closing by any path destroys the dialog instead of hiding it. The lambda calls
    // DispoEd::Destroy, so Retire runs before the framework's Destroy.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Destroy(); });
    Bind(wxEVT_SHOW, [](wxShowEvent&) {});
    Bind(wxEVT_SIZE, &DispoEd::OnSizeEvent, this);
    tree->Bind(wxEVT_TREE_SEL_CHANGED, [this](wxTreeEvent&) { OnTreeSelChanged(); });
    tree->Bind(wxEVT_TREE_ITEM_ACTIVATED, [this](wxTreeEvent&) { OnTreeActivated(); });
    tree->Bind(wxEVT_TREE_ITEM_RIGHT_CLICK,
               [this](wxTreeEvent& event) { OnTreeRightClick(event.GetItem()); });
    list->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent&) { OnListSelected(); });
    list->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) { OnListSelected(); });
    list->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) { Modify(); });
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { Modify(); }, ID_Modify);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnAdd(); }, ID_Add);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnDelete(); }, ID_Delete);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnToolsButton(); }, ID_Tools);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnMoveUpDown(true); }, ID_Up);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnMoveUpDown(false); }, ID_Down);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { Destroy(); }, wxID_OK);
    Bind(
        wxEVT_TIMER, [this](wxTimerEvent&) { OnAutoSaveTimer(); }, ID_AutoSaveTimer);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnEnvelope(); }, ID_Envelope);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnIntonationIntoDispo(); }, ID_IntonationIntoDispo);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnNewDisposition(); }, ID_New);

    // With no organ loaded, or after Retire, the tree is left without a root.
    BuildTree();
    // The window keeps its first size: the sizer is not fitted to it.
    SetSizer(outer, true);
}

DispoEd::~DispoEd()
{
    // Retire guards itself, so running it from both Destroy and the destructor does its work once.
    Retire();
}

bool DispoEd::Destroy()
{
    Retire();
    return wxDialog::Destroy();
}

void DispoEd::Retire()
{
    if (retired_)
        return;
    retired_ = true;
    // A pending auto-save is carried out now instead of being dropped, so the last edit is saved
    // when the editor closes.
    if (autoSaveTimer.IsRunning()) {
        autoSaveTimer.Stop();
        OnAutoSaveTimer();
    }
    currentObject = nullptr;
    preview = PreviewContext();
    // The shared link and hooks are cleared only while this editor is the registered one, so a
    // newer editor keeps its own.
    if (GetDispoEdLink() == this) {
        SetDispoEdLink(nullptr);
        ControlHooks().checkDrawstopPosition = nullptr;
        CombinationHooks().checkPushbuttonPosition = nullptr;
    }
    // The records point into the organ, which may go before the framework
    // deletes this window.
    ClearRows();
    // The flag makes OnTreeSelChanged ignore the selection events that deleting the items may
    // raise.
    clearingTree_ = true;
    tree->DeleteAllItems();
    clearingTree_ = false;
    // Now that no editor is open, a shown skin panel is the main view again.
    if (theOrgan != nullptr)
        ShowSkinOrFrame();
    RefreshConsole();
}

void DispoEd::ShowSkinOrFrame()
{
    if (OrgFrameLink* frame = GetOrgFrameLink())
        frame->ShowPanel(PanelWindows(*theOrgan).IndexOfShownSkin());
}

void DispoEd::RefreshConsole()
{
    if (PelmorPanel* panel = GetMainPanel())
        panel->Refresh(true);
}

void DispoEd::DestroyEditor()
{
    Destroy();
}

void DispoEd::ShowEditor(bool show)
{
    Show(show);
}

OrgDispControl* DispoEd::SelectedControl() const
{
    return dynamic_cast<OrgDispControl*>(currentObject);
}

void DispoEd::SelectObject(OrgDispControl* control, int index)
{
    SelectControl(control, index);
}

void DispoEd::SelectPanelObject(OrgControl* panel, int index)
{
    SelectControl(panel, index);
}

void DispoEd::RestartAutoSaveTimer()
{
    // An edit: what goes wrong with its save is worth telling again.
    saveProblemTold_ = false;
    autoSaveTimer.StartOnce(AutoSaveDelayMs);
}

void DispoEd::RetryAutoSave()
{
    // Unlike RestartAutoSaveTimer, this leaves saveProblemTold_ as it is, so a retried save that
    // fails again is not reported a second time.
    autoSaveTimer.StartOnce(AutoSaveDelayMs);
}

void DispoEd::FlushAutoSave()
{
    // Only a pending save is written now; with no timer running, nothing happens.
    if (!autoSaveTimer.IsRunning())
        return;
    autoSaveTimer.Stop();
    OnAutoSaveTimer();
}

void DispoEd::OnAutoSaveTimer()
{
    // The save itself comes from EditorTables; without an auto-save function the timer does
    // nothing.
    if (const auto& save = EditorTables().autoSave)
        save(*this);
}

void DispoEd::FocusEditor()
{
    Raise();
    SetFocus();
}

bool DispoEd::PrepareDisposition()
{
    const auto& prepare = EditorTables().prepareDisposition;
    // With no prepare function, the disposition counts as ready.
    return !prepare || prepare(*this);
}

namespace {
void ReportPreviewValue(int a, int b, int c, int d, int e)
{
    if (auto* editor = dynamic_cast<DispoEd*>(GetDispoEdLink()))
        editor->ApplyPreviewValue(a, b, c, d, e);
}
} // namespace

// ---- The tree ----

void DispoEd::BuildTree()
{
    // The builder's open folders stay open through the rebuild.
    std::set<TreePath> open;
    // Paths are kept instead of item ids because the ids die with the old tree; an item is matched
    // again by type, indices and text.
    TreePath path;
    if (tree->GetRootItem().IsOk())
        WalkFolders(*tree, tree->GetRootItem(), path,
                    [&](const wxTreeItemId& item, const TreePath& at) {
                        // Only expanded folders enter the set, and the walk stops below a closed
                        // one, so an item reopens only if every folder above it was open too.
                        if (!tree->IsExpanded(item))
                            return false;
                        open.insert(at);
                        return true;
                    });
    BuildTreeItems();
    // Both walks share path, and each walk leaves it empty again.
    if (!open.empty() && tree->GetRootItem().IsOk())
        WalkFolders(*tree, tree->GetRootItem(), path,
                    [&](const wxTreeItemId& item, const TreePath& at) {
                        // A folder whose caption changed, such as a renamed manual, is not in the
                        // set and stays closed.
                        if (open.count(at) == 0)
                            return false;
                        tree->Expand(item);
                        return true;
                    });
}

void DispoEd::BuildTreeItems()
{
    clearingTree_ = true;
    tree->DeleteAllItems();
    clearingTree_ = false;
    OrgFile* organ = theOrgan;
    // The other methods test GetRootItem().IsOk() to see whether this early return left the tree
    // empty.
    if (organ == nullptr || retired_)
        return;

    const wxTreeItemId root =
        tree->AddRoot(wxString(), -1, -1, new DispoItemData(Root, 0, 0, nullptr));
    auto add = [this](const wxTreeItemId& parent, int type, int index, int parentIndex,
                      OrgControl* object) {
        return AppendTreeItem(parent, new DispoItemData(type, index, parentIndex, object));
    };
    // Folder items carry index 0 and no object; parentIndex ties a manual's three folders to that
    // manual's number.
    auto folder = [&add](const wxTreeItemId& parent, int type, int parentIndex = 0) {
        return add(parent, type, 0, parentIndex, nullptr);
    };
    // Every list of objects under one folder, index by index.
    auto addList = [&add](const wxTreeItemId& parent, int type, const auto& objects) {
        for (size_t j = 0; j < objects.size(); ++j)
            add(parent, type, static_cast<int>(j), 0, objects[j].get());
    };

    folder(root, Organ);
    const wxTreeItemId manuals = folder(root, Manuals);
    // Manual numbers are clamped to 0 to 6, the range GetItemText also accepts when indexing
    // Manuals.
    const int first = std::max<int>(organ->FirstManual, 0);
    const int last = std::min<int>(organ->LastManual, 6);
    for (int m = first; m <= last; ++m) {
        OrgManual& manual = organ->Manuals[m];
        const wxTreeItemId manualItem = add(manuals, Manual, m, 0, &manual);
        const wxTreeItemId stops = folder(manualItem, Stops, m);
        for (size_t j = 0; j < manual.stops.size(); ++j)
            add(stops, Stop, static_cast<int>(j), m, manual.stops[j].get());
        // Couplers numbered 100 and above are helpers of the bass and discant
        // couplers, not part of the disposition.
        const wxTreeItemId couplers = folder(manualItem, Couplers, m);
        for (size_t j = 0; j < manual.couplers.size(); ++j)
            if (manual.couplers[j]->number <= 99)
                add(couplers, Coupler, static_cast<int>(j), m, manual.couplers[j].get());
        const wxTreeItemId divisionals = folder(manualItem, Divisionals, m);
        for (size_t j = 0; j < manual.divisionals.size(); ++j)
            add(divisionals, Divisional, static_cast<int>(j), m, manual.divisionals[j].get());
    }
    // Windchest record 0 is the organ's own, not a group of the disposition.
    const wxTreeItemId windchests = folder(root, Windchests);
    for (size_t j = 1; j < organ->Windchests.size(); ++j)
        add(windchests, Windchest, static_cast<int>(j - 1), 0, organ->Windchests[j].get());
    addList(folder(root, Enclosures), Enclosure, organ->Enclosures);
    addList(folder(root, Tremulants), Tremulant, organ->Tremulants);
    addList(folder(root, Generals), General, organ->Generals);
    addList(folder(root, FixGenerals), FixGeneral, organ->FixGenerals);
    addList(folder(root, AddCollectives), AddCollective, organ->CollAdd);
    addList(folder(root, SubCollectives), SubCollective, organ->CollSub);

    const wxTreeItemId specials = folder(root, Specials);
    // The two special generals are told apart by negative indices, -1 for clear and -2 for main,
    // which GetItemText uses for their captions, as it does for the couplers at -1 and -2.
    add(specials, SpecialGeneral, -1, 0, organ->GeneralClear.get());
    add(specials, SpecialGeneral, -2, 0, organ->GeneralMain.get());
    add(specials, RegLocker, 0, 0, organ->Locker.get());
    add(specials, Sostenuto, 0, 0, organ->Sostenuto.get());
    add(specials, Coupler, -1, 0, organ->BassCoupler.get());
    add(specials, Coupler, -2, 0, organ->DiscantCoupler.get());
    add(specials, CrescendoInhibitor, 0, 0, organ->CrescendoInhibitor.get());

    addList(folder(root, Labels), Label, organ->Labels);
    addList(folder(root, Pistons), Piston, organ->Pistons);

    const wxTreeItemId images = folder(root, Images);
    const wxTreeItemId buttonImages = folder(images, ButtonImages);
    // Fixed counts: 14 button pictures and 15 drawstop pictures, shown numbered from 1.
    for (int j = 0; j < 14; ++j)
        add(buttonImages, ButtonImage, j, 0, nullptr);
    const wxTreeItemId drawstopImages = folder(images, DrawstopImages);
    for (int j = 0; j < 15; ++j)
        add(drawstopImages, DrawstopImage, j, 0, nullptr);

    const wxTreeItemId layouts = folder(root, Layouts);
    // Layout items carry no object; RefreshLayoutNames gives them their captions from LayoutNames.
    for (int j = 0; j < organ->NLay; ++j)
        add(layouts, ConsoleLayout, j, 0, nullptr);
    RefreshLayoutNames();

    const wxTreeItemId panels = folder(root, Panels);
    const std::vector<ExFrame*>& frames = PanelWindows(*organ).Frames;
    for (size_t j = 0; j < frames.size(); ++j) {
        ExFrame* frame = frames[j];
        // The keyboards and controls of panel j carry -1 - j, as index for keyboards and as parent
        // index for controls, so panel 0 gives -1 and panel 2 gives -3. The Panel item itself has
        // -1 for both and is told apart by its frame.
        const int complement = -1 - static_cast<int>(j);
        const wxTreeItemId panel = add(panels, Panel, -1, -1, frame);
        const wxTreeItemId keyboards = folder(panel, PanelKeyboards);
        for (int m = first; m <= last; ++m)
            add(keyboards, PanelKeyboard, complement, m, frame);
        const wxTreeItemId controls = add(panel, PanelControls, 0, 0, frame);
        // A frame without a panel lists no controls.
        const size_t count = frame->panel != nullptr ? frame->panel->objects.size() : 0;
        for (size_t k = 0; k < count; ++k)
            add(controls, PanelControl, static_cast<int>(k), complement, frame);
    }
}

wxString DispoEd::GetItemText(const DispoItemData& data) const
{
    // Objects show their plain name; a missing object gives an empty caption.
    auto plain = [](const OrgControl* object) {
        return object != nullptr ? object->GetPlainName() : wxString();
    };
    switch (data.type) {
    case Root:
        return wxString();
    case Organ:
        return _("organ");
    case Manuals:
    case PanelKeyboards:
        return _("manuals");
    case Stops:
        return _("stops");
    case Couplers:
        return _("couplers");
    case Divisionals:
        return _("divisionals");
    case Windchests:
        return _("windchests");
    case Enclosures:
        return _("enclosures");
    case Tremulants:
        return _("tremulants");
    case Generals:
        return _("generals");
    case FixGenerals:
        return _("fix generals");
    case AddCollectives:
        return _("collectives add");
    case SubCollectives:
        return _("collectives sub");
    case Specials:
        return _("specials");
    case SpecialGeneral:
        if (data.index == -1)
            return _("gen.clear");
        if (data.index == -2)
            return _("main regs");
        return plain(data.object);
    case RegLocker:
        return _("reg.locker");
    case Sostenuto:
        return _("sostenuto");
    case Coupler:
        if (data.index == -1)
            return _("Bass coupler");
        if (data.index == -2)
            return _("Discant coupler");
        return plain(data.object);
    case CrescendoInhibitor:
        return _("Cresc.inhib.");
    case Labels:
        return _("labels");
    case Pistons:
        return _("pistons");
    case Images:
        return _("images");
    case ButtonImages:
        return _("buttons");
    case DrawstopImages:
        return _("drawstops");
    case ButtonImage:
    case DrawstopImage:
        // Picture items are numbered from 1, so index 0 shows as "1.".
        return wxString::Format(_("%d."), data.index + 1);
    case Layouts:
        return _("layouts");
    case ConsoleLayout: {
        const OrgFile* organ = theOrgan;
        if (organ == nullptr)
            return wxString();
        // The current layout is marked with a star and the others with a space, so the names line
        // up. An index past LayoutNames gives the mark alone.
        const wxString mark = data.index == organ->CurrLay ? "*" : " ";
        const bool named =
            data.index >= 0 && static_cast<size_t>(data.index) < organ->LayoutNames.size();
        return mark + (named ? organ->LayoutNames[static_cast<size_t>(data.index)] : wxString());
    }
    case Panels:
        return _("panels");
    case Panel: {
        const ExFrame* panel = PanelOf(data);
        if (panel == nullptr)
            return wxString();
        // A star marks a panel drawn from a skin.
        return (panel->skinName.empty() ? wxString() : wxString("*")) + panel->GetPlainName();
    }
    case PanelKeyboard:
        // Here parentIndex is the manual number; outside 0 to 6 the caption is empty.
        return theOrgan != nullptr && data.parentIndex >= 0 && data.parentIndex < 7
                   ? theOrgan->Manuals[data.parentIndex].GetPlainName()
                   : wxString();
    case PanelControls:
        return _("controls");
    case PanelControl: {
        const ExFrame* panel = PanelOf(data);
        // The index is checked against the panel's current object list, which may have shrunk
        // since the item was made.
        if (panel == nullptr || panel->panel == nullptr || data.index < 0 ||
            static_cast<size_t>(data.index) >= panel->panel->objects.size())
            return wxString();
        return panel->panel->objects[static_cast<size_t>(data.index)].name;
    }
    default:
        return plain(data.object);
    }
}

wxTreeItemId DispoEd::AppendTreeItem(const wxTreeItemId& parent, DispoItemData* data)
{
    // The caption is worked out from the record before the tree takes the record as its item data.
    return tree->AppendItem(parent, GetItemText(*data), -1, -1, data);
}

void DispoEd::RefreshLayoutNames()
{
    if (theOrgan == nullptr || !tree->GetRootItem().IsOk())
        return;
    wxTreeItemIdValue cookie;
    // Only the top-level items are searched for the layouts folder. Its layout items are
    // recaptioned so the star follows CurrLay.
    for (wxTreeItemId item = tree->GetFirstChild(tree->GetRootItem(), cookie); item.IsOk();
         item = tree->GetNextChild(tree->GetRootItem(), cookie)) {
        const auto* data = static_cast<const DispoItemData*>(tree->GetItemData(item));
        if (data == nullptr || data->type != Layouts)
            continue;
        wxTreeItemIdValue inner;
        for (wxTreeItemId layout = tree->GetFirstChild(item, inner); layout.IsOk();
             layout = tree->GetNextChild(item, inner)) {
            const auto* record = static_cast<const DispoItemData*>(tree->GetItemData(layout));
            if (record != nullptr && record->type == ConsoleLayout)
                tree->SetItemText(layout, GetItemText(*record));
        }
        // There is one layouts folder, so the search ends at the first one found.
        return;
    }
}

namespace {

// Depth first below `start`, each item before its children: the first item
// whose record `match` accepts.
template <typename Match>
wxTreeItemId SearchBelow(const wxTreeCtrl& tree, const wxTreeItemId& start, const Match& match)
{
    wxTreeItemIdValue cookie;
    for (wxTreeItemId item = tree.GetFirstChild(start, cookie); item.IsOk();
         item = tree.GetNextChild(start, cookie)) {
        const auto* data = static_cast<const DispoItemData*>(tree.GetItemData(item));
        // Each item is tested before its own subtree, and siblings in order, so an earlier or
        // higher match wins over a deeper one.
        if (data != nullptr && match(*data))
            return item;
        const wxTreeItemId found = SearchBelow(tree, item, match);
        if (found.IsOk())
            return found;
    }
    // An invalid id means no match; callers test IsOk.
    return wxTreeItemId();
}

} // namespace

wxTreeItemId DispoEd::FindTreeItem(int type, int parentIndex, int index,
                                   const wxTreeItemId& start) const
{
    // An invalid start means the whole tree.
    const wxTreeItemId from = start.IsOk() ? start : tree->GetRootItem();
    if (!from.IsOk())
        return wxTreeItemId();
    return SearchBelow(*tree, from, [&](const DispoItemData& data) {
        // All three numbers must match exactly, so the negative indices of specials and panel
        // items must be given as they are stored.
        return data.type == type && data.parentIndex == parentIndex && data.index == index;
    });
}

wxTreeItemId DispoEd::FindTreeItemByObject(const OrgControl* object, int parentIndex, int index,
                                           const wxTreeItemId& start) const
{
    const wxTreeItemId from = start.IsOk() ? start : tree->GetRootItem();
    if (!from.IsOk())
        return wxTreeItemId();
    return SearchBelow(*tree, from, [&](const DispoItemData& data) {
        // A negative parentIndex or index matches any value.
        return !IsFolder(data.type) && data.object == object &&
               (parentIndex < 0 || data.parentIndex == parentIndex) &&
               (index < 0 || data.index == index);
    });
}

void DispoEd::SelectControl(const OrgControl* object, int index)
{
    // A click on bare console names no object: the selection stays.
    if (object == nullptr || retired_ || !tree->GetRootItem().IsOk())
        return;
    const wxTreeItemId root = tree->GetRootItem();
    wxTreeItemIdValue cookie;
    // SearchBelow looks only below its start, so each top-level item is tested here first.
    // Branches go in tree order, so a frame that is shared by a panel, its keyboards and its
    // controls selects the Panel item when the index is negative.
    for (wxTreeItemId item = tree->GetFirstChild(root, cookie); item.IsOk();
         item = tree->GetNextChild(root, cookie)) {
        const auto* data = static_cast<const DispoItemData*>(tree->GetItemData(item));
        if (data != nullptr && !IsFolder(data->type) && data->object == object &&
            (index < 0 || data->index == index)) {
            SelectTreeItem(item);
            return;
        }
        const wxTreeItemId found = FindTreeItemByObject(object, -1, index, item);
        if (found.IsOk()) {
            SelectTreeItem(found);
            return;
        }
    }
}

void DispoEd::SelectTreeItem(const wxTreeItemId& item)
{
    if (!item.IsOk())
        return;
    // Selecting raises the selection event, which refills the list. EnsureVisible opens the
    // folders above the item and scrolls to it.
    tree->SelectItem(item);
    tree->EnsureVisible(item);
}

const DispoItemData* DispoEd::SelectedItemData() const
{
    const wxTreeItemId item = tree->GetSelection();
    if (!item.IsOk())
        return nullptr;
    // The record belongs to the tree; callers that may rebuild the tree copy it first.
    return static_cast<const DispoItemData*>(tree->GetItemData(item));
}

void DispoEd::OnTreeSelChanged()
{
    // Events raised while the tree is being cleared, or after Retire, are ignored.
    if (clearingTree_ || retired_)
        return;
    // The parameter name of the chosen row is kept, so the same parameter stays chosen when the
    // next item has one.
    wxString remembered;
    const long row = SelectedRow();
    if (row >= 0)
        remembered = list->GetItemText(row, 0);
    ClearRows();
    currentObject = nullptr;
    RefreshConsole();

    const DispoItemData* selected = SelectedItemData();
    if (selected == nullptr)
        return;
    // A copy: a filler may rebuild the tree under the record.
    const DispoItemData data(selected->type, selected->index, selected->parentIndex,
                             selected->object);
    // Selecting a layout item switches the organ to that layout; when SelectLayout returns false
    // the settings are left untouched.
    if (data.type == ConsoleLayout && theOrgan != nullptr && theOrgan->SelectLayout(data.index)) {
        // As the frame's layout command: the choice is kept in the settings.
        if (OrgFrameLink* frame = GetOrgFrameLink())
            frame->SetModified(true, false);
    }
    // The type bounds the index into the fill table; types without a fill function show no rows.
    if (data.type >= 0 && data.type < DispoItem::Count) {
        if (const auto& fill = EditorTables().fill[static_cast<size_t>(data.type)])
            fill(*this, data);
    }
    // After a switch the star moves to the new current layout.
    if (data.type == ConsoleLayout)
        RefreshLayoutNames();
    // Without a match, SelectRowByText falls back to row 0.
    if (list->GetItemCount() > 0)
        SelectRowByText(remembered);
    SetButtons(data);
    OnListSelected();
}

void DispoEd::SelectRowByText(const wxString& text)
{
    long row = 0;
    if (!text.empty()) {
        for (long i = 0; i < list->GetItemCount(); ++i) {
            // Case is ignored; an empty or unmatched text leaves row 0, so the list must not be
            // empty.
            if (list->GetItemText(i, 0).CmpNoCase(text) == 0) {
                row = i;
                break;
            }
        }
    }
    list->Select(row);
    list->Focus(row);
    list->EnsureVisible(row);
}

void DispoEd::SetButtons(const DispoItemData& data)
{
    const ButtonRule rule = RuleFor(data, skinUnlocked);
    addButton->Enable(rule.add);
    deleteButton->Enable(rule.remove);
    upButton->Enable(rule.move);
    downButton->Enable(rule.move);
}

void DispoEd::OnListSelected()
{
    // Modify stays disabled unless a row is chosen and its kind is editable.
    modifyButton->Disable();
    const long row = SelectedRow();
    if (row < 0)
        return;
    const DispoRowData* data = RowData(row);
    if (data != nullptr && IsEditable(data->editKind))
        modifyButton->Enable();
}

// ---- The rows ----

DispoRowData* DispoEd::SetRow(long row, const wxString& text, int format, DispoField field,
                              int editKind)
{
    // Missing rows are inserted blank up to row, so a fill function may set rows out of order.
    while (list->GetItemCount() <= row)
        list->InsertItem(list->GetItemCount(), wxString());
    list->SetItem(row, 0, text);
    // The record is allocated here and kept in the item data; ClearRows deletes it.
    auto* data = new DispoRowData{format, std::move(field), editKind, static_cast<int>(row)};
    list->SetItemPtrData(row, reinterpret_cast<wxUIntPtr>(data));
    // The value column is filled from the record through FormatRowValue, against the selected tree
    // item.
    UpdateRowValue(row);
    return data;
}

void DispoEd::UpdateRowValue(long row)
{
    const DispoRowData* data = RowData(row);
    const DispoItemData* selected = SelectedItemData();
    if (data == nullptr || selected == nullptr)
        return;
    // When FormatRowValue gives no text, the value column keeps what it showed.
    if (const std::optional<wxString> text = FormatRowValue(*data, *selected))
        list->SetItem(row, 1, *text);
}

void DispoEd::RefreshAllValues()
{
    for (long row = list->GetItemCount() - 1; row >= 0; --row)
        UpdateRowValue(row);
}

void DispoEd::RefreshVolumeRow()
{
    // volumeRow is -1 when the shown item has no volume row; ClearRows resets it.
    if (volumeRow >= 0)
        UpdateRowValue(volumeRow);
}

void DispoEd::ClearRows()
{
    // The records are deleted before the rows, because the list only holds their addresses.
    for (long i = 0; i < list->GetItemCount(); ++i)
        delete RowData(i);
    list->DeleteAllItems();
    volumeRow = -1;
}

long DispoEd::AddRow(const wxString& parameter, const wxString& value, DispoRowData* data)
{
    // Unlike SetRow, this appends, sets the value text directly and stores the record the caller
    // made; ClearRows deletes that record like the others.
    const long row = list->InsertItem(list->GetItemCount(), parameter);
    list->SetItem(row, 1, value);
    list->SetItemPtrData(row, reinterpret_cast<wxUIntPtr>(data));
    return row;
}

DispoRowData* DispoEd::RowData(long row) const
{
    if (row < 0 || row >= list->GetItemCount())
        return nullptr;
    return reinterpret_cast<DispoRowData*>(list->GetItemData(row));
}

long DispoEd::SelectedRow() const
{
    // The list allows a single selection, so the first selected row is the only one; -1 when none
    // is selected.
    return list->GetFirstSelected();
}

// ---- The column widths ----

std::pair<int, int> DispoEd::ColumnWidths(int listWidth, int firstWidth)
{
    // The second column keeps at least 10 pixels. With a list of 300 and a first column of 200,
    // the split is 200 and 100. With a list of 205 the first column shrinks to 195. With a list of
    // 15 the first would get 5 and gets 1 instead.
    if (listWidth - firstWidth >= 10)
        return {firstWidth, listWidth - firstWidth};
    return {listWidth - 10 < 10 ? 1 : listWidth - 10, 10};
}

void DispoEd::OnSizeEvent(wxSizeEvent&)
{
    // Layout runs first, so the list's client width read next is the new one.
    Layout();
    ApplyColumnWidths();
}

void DispoEd::ApplyColumnWidths()
{
    const auto widths = ColumnWidths(list->GetClientSize().x, list->GetColumnWidth(0));
    list->SetColumnWidth(0, widths.first);
    list->SetColumnWidth(1, widths.second);
}

// ---- The buttons ----

void DispoEd::AfterStructureChange(bool rebuildConsole)
{
    if (ConsolePanelLink* console = GetConsolePanelLink()) {
        // With rebuildConsole false, as after a move, RebuildConsole is skipped and the console is
        // only refreshed.
        if (rebuildConsole)
            console->RebuildConsole(0, 0);
        console->RefreshAll();
    }
    RestartAutoSaveTimer();
    // BuildTree deletes every item, so the callers find the item to select again by type and
    // indices in the new tree.
    BuildTree();
}

void DispoEd::OnAdd()
{
    const DispoItemData* selected = SelectedItemData();
    if (selected == nullptr || theOrgan == nullptr || !theOrgan->WaitForSave())
        return;
    // The record is copied because the rebuild after the add frees the selected record.
    const DispoItemData data(selected->type, selected->index, selected->parentIndex,
                             selected->object);
    if (data.type < 0 || data.type >= DispoItem::Count)
        return;
    const auto& add = EditorTables().add[static_cast<size_t>(data.type)];
    // The add function reports whether the organ changed. It leaves the new item's place in
    // restoreParentIndex and restoreIndex, as AddPanelControl does.
    if (!add || !add(*this, data))
        return;
    AfterStructureChange(true);
    const int type = ObjectTypeOf(data.type);
    // If the add left 2 and 5, for instance, the item with parent index 2 and index 5 of the added
    // type is selected.
    wxTreeItemId item = FindTreeItem(type, restoreParentIndex, restoreIndex);
    // A panel's item is known by its window, not by a number.
    const std::vector<ExFrame*>& frames = PanelWindows(*theOrgan).Frames;
    // All Panel items carry index -1, so a panel is found instead by its window at restoreIndex in
    // the panel list.
    if (!item.IsOk() && type == Panel && restoreIndex >= 0 &&
        static_cast<size_t>(restoreIndex) < frames.size()) {
        const ExFrame* frame = frames[static_cast<size_t>(restoreIndex)];
        item = SearchBelow(*tree, tree->GetRootItem(), [&](const DispoItemData& record) {
            return record.type == Panel && record.object == frame;
        });
    }
    // An item not found is not selected, since SelectTreeItem ignores invalid ids.
    SelectTreeItem(item);
}

void DispoEd::OnDelete()
{
    const DispoItemData* selected = SelectedItemData();
    if (selected == nullptr || theOrgan == nullptr || !theOrgan->WaitForSave())
        return;
    const DispoItemData data(selected->type, selected->index, selected->parentIndex,
                             selected->object);
    if (data.type < 0 || data.type >= DispoItem::Count)
        return;
    const auto& remove = EditorTables().remove[static_cast<size_t>(data.type)];
    if (!remove || !remove(*this, data))
        return;
    // currentObject may point at the deleted object, so it is dropped before the console is
    // rebuilt.
    currentObject = nullptr;
    AfterStructureChange(true);
    // The object now in the deleted one's place, the one before it, else the
    // folder it was listed in.
    const int folder = FolderTypeOf(data);
    // Selecting a layout item shows that layout, so after a layout is deleted
    // the item of the layout now current is the one to select: the layout in
    // the deleted one's place is not necessarily the one shown.
    const int place =
        data.type == ConsoleLayout && theOrgan != nullptr ? theOrgan->CurrLay : data.index;
    // Deleting stop 3 of manual 1 tries stop 3 again (the one that moved up), then stop 2, then
    // the stops folder with parent index 1, and last any such folder with parent index 0.
    wxTreeItemId item = FindTreeItem(data.type, data.parentIndex, place);
    if (!item.IsOk())
        item = FindTreeItem(data.type, data.parentIndex, data.index - 1);
    if (!item.IsOk())
        item = FindTreeItem(folder, data.parentIndex, 0);
    if (!item.IsOk())
        item = FindTreeItem(folder, 0, 0);
    SelectTreeItem(item);
}

void DispoEd::OnMoveUpDown(bool up)
{
    const DispoItemData* selected = SelectedItemData();
    if (selected == nullptr)
        return;
    const DispoItemData data(selected->type, selected->index, selected->parentIndex,
                             selected->object);
    // The restore fields are set before the checks, so the move function and the reselect below
    // both see the target place; moving item 4 up aims at 3. Whether the target is in range is
    // left to the move function.
    const int target = up ? data.index - 1 : data.index + 1;
    restoreParentIndex = data.parentIndex;
    restoreIndex = target;
    if (theOrgan == nullptr || !theOrgan->WaitForSave() || data.type < 0 ||
        data.type >= DispoItem::Count)
        return;
    const auto& move = EditorTables().move[static_cast<size_t>(data.type)];
    if (!move || !move(*this, data, target))
        return;
    AfterStructureChange(false);
    // The moved item is looked up at the target, unless the move function changed the restore
    // fields.
    SelectTreeItem(FindTreeItem(data.type, restoreParentIndex, restoreIndex));
}

void DispoEd::Modify()
{
    const long row = SelectedRow();
    DispoRowData* rowData = RowData(row);
    const DispoItemData* selected = SelectedItemData();
    if (rowData == nullptr || selected == nullptr)
        return;
    const int kind = rowData->editKind;
    if (!IsEditable(kind))
        return;
    if (kind == EditKind::FontHeader) {
        // The font header opens or closes its rows; the same row stays chosen.
        fontRowsExpanded = !fontRowsExpanded;
        // Deselecting first makes OnTreeSelChanged remember no name and choose row 0; the header's
        // row number is then chosen again below.
        list->Select(row, false);
        OnTreeSelChanged();
        // With fewer rows after the toggle, a row number past the end leaves row 0 chosen.
        if (row < list->GetItemCount()) {
            list->Select(row);
            list->Focus(row);
            list->EnsureVisible(row);
        }
        return;
    }
    // A copy: a prompt may rebuild the tree under the record.
    const DispoItemData item(selected->type, selected->index, selected->parentIndex,
                             selected->object);
    // The value dialog's reports go where the row points, and nowhere once
    // the prompt has returned. The object is the one the selected item stands
    // for (the coupler whose keys or destination change, for instance).
    preview = PreviewContext();
    preview.kind = kind;
    preview.field = rowData->field;
    preview.object = item.object;
    // The caption kinds redraw the panel object the row belongs to.
    if (item.type == PanelControl) {
        auto* frame = dynamic_cast<ExFrame*>(item.object);
        if (frame != nullptr && frame->panel != nullptr && item.index >= 0 &&
            static_cast<size_t>(item.index) < frame->panel->objects.size())
            preview.panelObject = &frame->panel->objects[static_cast<size_t>(item.index)];
    }
    bool changed = false;
    // ChangeWithoutPrompt counts as a confirmed change without any dialog; kinds without a modify
    // function change nothing.
    if (kind == EditKind::ChangeWithoutPrompt) {
        changed = true;
    } else if (const auto& prompt = EditorTables().modify[static_cast<size_t>(kind)]) {
        changed = prompt(*this, *rowData);
    }
    preview = PreviewContext();
    if (changed)
        AfterConfirmedEdit(kind, row, item);
}

void DispoEd::AfterConfirmedEdit(int kind, long row, const DispoItemData& item)
{
    RestartAutoSaveTimer();
    if (kind == EditKind::BitmapCount || kind == EditKind::KeyCount) {
        // A new count of pictures or keys means other rows: they are filled
        // anew and the count row stays chosen.
        const wxString text = list->GetItemText(row, 0);
        // The row text is read before ClearRows deletes the rows.
        ClearRows();
        if (const auto& fill = EditorTables().fill[static_cast<size_t>(item.type)])
            fill(*this, item);
        if (list->GetItemCount() > 0)
            SelectRowByText(text);
        OnListSelected();
    } else if (ChangesOtherRows(kind)) {
        RefreshAllValues();
    } else {
        UpdateRowValue(row);
    }

    if (item.type == PanelKeyboard || item.type == PanelControl) {
        ExFrame* frame = PanelOf(item);
        ExPanel* panel = frame != nullptr ? frame->panel : nullptr;
        if (panel != nullptr) {
            // The index is checked again, since the edit may have changed the panel's object list.
            if (RedrawsBitmaps(kind) && item.type == PanelControl && item.index >= 0 &&
                static_cast<size_t>(item.index) < panel->objects.size())
                panel->objects[static_cast<size_t>(item.index)].UpdateBitmaps();
            // The panel is redrawn for keyboard and control edits alike.
            panel->Refresh();
            // A skin is shared by every organ that uses it: its file changes
            // only when the builder unlocked it in this editor.
            if (skinUnlocked && !frame->skinName.empty())
                frame->SaveSkinFile();
        }
    }

    if (kind == EditKind::ControlName || kind == EditKind::InternalName) {
        // The tree shows the new name as one line, as titles show it.
        const wxTreeItemId selected = tree->GetSelection();
        // Items without an object keep their caption.
        if (item.object != nullptr && selected.IsOk())
            tree->SetItemText(selected, GetItemText(item));
    } else if (kind == EditKind::LayoutName) {
        // Layout names show in the tree and in the frame's layouts menu, so both are refreshed.
        RefreshLayoutNames();
        if (OrgFrameLink* frame = GetOrgFrameLink())
            frame->UpdateLayoutsMenu();
    }
}

void DispoEd::OnTreeActivated()
{
    if (SelectedItemData() == nullptr)
        return;
    // An object has at most one name row; folders and the organ have none.
    for (long i = list->GetItemCount() - 1; i >= 0; --i) {
        const DispoRowData* data = RowData(i);
        if (data != nullptr &&
            (data->editKind == EditKind::LayoutName || data->editKind == EditKind::ControlName ||
             data->editKind == EditKind::InternalName)) {
            // Activating an item opens the prompt of its name row, just as choosing that row and
            // pressing Modify would.
            list->Select(i);
            list->Focus(i);
            Modify();
            return;
        }
    }
}

bool DispoEd::AddPanelControl(const DispoItemData& item)
{
    ExFrame* frame = PanelOf(item);
    if (theOrgan == nullptr || frame == nullptr || frame->panel == nullptr)
        return false;
    std::vector<tExControl>& objects = frame->panel->objects;
    objects.emplace_back();
    tExControl& added = objects.back();
    // The new control is named after the new count: with three controls already, it becomes "C4".
    added.name = wxString::Format(_("C%d"), static_cast<int>(objects.size()));
    added.SetCount(2);
    // On the controls folder the place names no object item, so nothing is
    // selected afterwards.
    restoreParentIndex = item.parentIndex;
    // On a control item, whose parent index is its panel's negative number, OnAdd then finds and
    // selects the new control.
    restoreIndex = static_cast<int>(objects.size()) - 1;
    frame->panel->Refresh();
    return true;
}

bool DispoEd::DeletePanelControl(const DispoItemData& item)
{
    ExFrame* frame = PanelOf(item);
    if (theOrgan == nullptr || frame == nullptr || frame->panel == nullptr)
        return false;
    std::vector<tExControl>& objects = frame->panel->objects;
    // An index out of range deletes nothing but still counts as a change, so the tree is rebuilt.
    if (item.index >= 0 && static_cast<size_t>(item.index) < objects.size())
        objects.erase(objects.begin() + item.index);
    frame->panel->Refresh();
    return true;
}

void DispoEd::OnEnvelope()
{
    if (theOrganModel == nullptr)
        return;
    ADSRDlg dialog(this, -1, -1, -1);
    // Only a confirmed dialog schedules an auto-save.
    if (dialog.ShowModal() == wxID_OK)
        RestartAutoSaveTimer();
}

void DispoEd::OnToolsButton()
{
    wxMenu menu;
    menu.Append(ID_New, _("&New..."), wxString());
    menu.Append(ID_IntonationIntoDispo, _("&Intonation into dispo"), wxString());
    menu.Append(ID_Envelope, _("&Envelope..."), wxString());
    const wxRect r = toolsButton->GetRect();
    // The menu opens at the button's left edge over its bottom pixel row. Its items reach the
    // handlers bound to their IDs in the constructor.
    PopupMenu(&menu, r.x, r.y + r.height - 1);
}
