#pragma once
// "Stop settings": one page per manual of the loaded organ and one for the
// generals, listing each switchable control's MIDI event, switch-off data,
// PC-keyboard shortcut and lamp feedback. A control is edited through its own
// MIDI and shortcut dialogs, or a whole page's events, keys or feedback are
// cleared; every change goes into the organ model at once (and so acts on
// MIDI at once) and marks the organ's settings modified. The dialog keeps no
// copy and applies nothing when it closes.
#include <wx/propdlg.h>

#include <array>
#include <cstdint>
#include <functional>

class OrgDispControl;
class wxListCtrl;

class StopSettingsDlg : public wxPropertySheetDialog {
public:
    // Slots 0..6 are the manuals, slot 7 the generals.
    static constexpr int GeneralsSlot = 7;
    static constexpr int SlotCount = 8;
    // Ids of a page's controls: the first id of each group plus the slot.
    enum {
        IdList = 101,
        IdProperties = 109,
        IdShortcut = 117,
        IdDeleteEvents = 125,
        IdDeleteKeys = 133,
        IdDeleteFeedback = 141,
    };

    // How a shortcut code reads in the lists.
    using ShortcutTextFunction = std::function<wxString(uint8_t)>;

    StopSettingsDlg(wxWindow* parent, ShortcutTextFunction shortcutText);

    // The list of slot `slot`; null for a slot without a page.
    wxListCtrl* PageList(int slot) const;
    // The control at row `row` of slot `slot` in the loaded organ; null none.
    static OrgDispControl* ControlAt(int slot, int row);
    // A feedback word as the lists show it: "--/--", "05/36" or "def/36".
    static wxString FeedbackText(int feedback);

private:
    void BuildPage(int slot);
    // The number of rows of slot `slot`: its controls in row order.
    static int RowCount(int slot);
    void FillControlRow(int slot, int row);
    // Refills rows `first`..`last` of slot `slot` and sizes its columns to
    // what they show now.
    void RefillRows(int slot, int first, int last);
    int SelectedRow(int slot) const;
    void OnProperties(int slot);
    void OnShortcut(int slot);
    // Applies `clear` to every control of the page, refills it and marks the
    // organ's settings modified.
    void ClearPage(int slot, void (*clear)(OrgDispControl&));

    ShortcutTextFunction shortcutText_;
    std::array<wxListCtrl*, SlotCount> pageList_{};
};
