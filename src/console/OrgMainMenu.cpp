/*
 * Builds the program's main menu as either a menu bar or a popup menu. Build deletes any earlier
 * tree and creates thirteen empty submenus. It fills the fixed items from row tables through
 * AppendRows, then runs the Update functions, which fill recent files, tunings, panels and skins,
 * instruments and layouts from the configuration and the loaded organ. Finally it hangs eight
 * top-level menus on the bar or the popup. The Update functions can be run again later; each one
 * returns at once when its menu pointer is null. Names taken from data pass through MenuDataText
 * so that an '&' shows as written.
 */
#include "console/OrgMainMenu.h"

#include "console/ExFrame.h"
#include "console/OrgTuneList.h"
#include "files/OrgFile.h"
#include "foundation/OrgCommandIds.h"
#include "foundation/OrgConfig.h"

#include <wx/config.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/menu.h>

#include <algorithm>

namespace {

// Picks whether AppendRows adds a plain item, a check item or a separator.
enum class Kind { Normal, Check, Separator };

struct MenuRow {
    const char* text; // null for a separator
    const char* accel;
    int id;
    Kind kind;
};

// Fixed item texts go through the catalog; the accelerator stays as written.
void AppendRows(wxMenu* menu, std::initializer_list<MenuRow> rows)
{
    for (const MenuRow& row : rows) {
        if (row.kind == Kind::Separator) {
            menu->AppendSeparator();
            continue;
        }
        wxString text = wxGetTranslation(row.text);
        // The accelerator follows a tab, so "&Open..." with "Ctrl+O" becomes the translated text
        // plus "\tCtrl+O".
        if (row.accel != nullptr)
            text << '\t' << row.accel;
        if (row.kind == Kind::Check)
            menu->AppendCheckItem(row.id, text, wxString());
        else
            menu->Append(row.id, text, wxString());
    }
}

void Clear(wxMenu* menu)
{
    // Destroys items from the last position to the first, so the positions of the items still
    // waiting to be removed stay valid.
    for (size_t i = menu->GetMenuItemCount(); i > 0; --i)
        menu->Destroy(menu->FindItemByPosition(i - 1));
}

// For a separator row only the kind is read; the id 0 is never used.
constexpr MenuRow Separator{nullptr, nullptr, 0, Kind::Separator};

// A recent entry keeps its extension unless it is written exactly as one of
// the organ extensions (a path typed in capitals is shown as it stands).
wxString RecentLabel(const wxString& path)
{
    // The match is case-sensitive: "a/tune.organ" shows as "a/tune", while "A/TUNE.ORGAN" is shown
    // unchanged.
    for (const char* ext : {".pipes", ".disp", ".organ"})
        if (path.EndsWith(ext))
            return path.Left(path.length() - wxStrlen(ext));
    return path;
}

} // namespace

wxString MenuNumberPrefix(int index)
{
    // Indices 0 to 8 get "&1. " to "&9. " through the catalog, so the digit is the mnemonic; index
    // 3, for example, gives "&4. ".
    if (index >= 0 && index <= 8)
        return wxString::Format(_("&%d. "), index + 1);
    // Index 9 gets "1&0. " with the 0 as the mnemonic. Any other index gets no prefix at all.
    if (index == 9)
        return "1&0. ";
    return wxString();
}

wxString MenuDataText(const wxString& text)
{
    wxString doubled = text;
    // Doubling every '&' makes the menu show it literally instead of reading it as a mnemonic:
    // "Bach & Co" becomes "Bach && Co".
    doubled.Replace("&", "&&");
    return doubled;
}

// Used both by the stand-alone zoom menu and at the top of the skins menu.
void AppendZoomItems(wxMenu* menu)
{
    AppendRows(menu, {{"&Original size", nullptr, OrgCmd::ZoomOriginal, Kind::Normal},
                      {"&Fit to screen", nullptr, OrgCmd::ZoomFit, Kind::Normal}});
}

wxMenu* CreateZoomMenu()
{
    auto* menu = new wxMenu;
    AppendZoomItems(menu);
    return menu;
}

void OrgMainMenu::Build(bool popup)
{
    // Runs first, so a rebuild frees the previous tree before the member pointers are overwritten.
    DeleteMenus();
    popupForm_ = popup;
    for (wxMenu** menu : {&program_, &functions_, &instruments_, &audio_, &settings_, &extras_,
                          &view_, &about_, &recent_, &tunings_, &skins_, &panels_, &layouts_})
        *menu = new wxMenu;

    // The fixed fills come before the Update calls because they attach recent_, tunings_, skins_,
    // panels_ and layouts_ to their parent menus; the Update calls then only fill these menus.
    FillProgramMenu();
    FillFunctionsMenu();
    FillSmallMenus();

    UpdateRecentFiles();
    UpdateTuningMenu();
    UpdatePanelMenus();
    UpdateInstrumentsMenu();
    UpdateLayoutsMenu();

    // The titles are catalog keys and are translated when they are appended.
    const std::pair<wxMenu*, const char*> tops[] = {
        {program_, "&Pelmora"}, {functions_, "&Functions"}, {instruments_, "&Instruments"},
        {audio_, "&Audio"},     {settings_, "&Settings"},   {extras_, "E&xtras"},
        {view_, "&View"},       {about_, "A&bout"},
    };
    if (popup) {
        // The popup holds the eight top-level menus as submenus, followed by its own exit item.
        popup_ = new wxMenu;
        for (const auto& [menu, title] : tops)
            popup_->AppendSubMenu(menu, wxGetTranslation(title));
        AppendRows(popup_, {{"Program &exit", nullptr, OrgCmd::Exit, Kind::Normal}});
    } else {
        bar_ = new wxMenuBar;
        // Marks the bar as owned, so DeleteMenus frees it until TakeMenuBar hands it on.
        ownsBar_ = true;
        for (const auto& [menu, title] : tops)
            bar_->Append(menu, wxGetTranslation(title));
    }
}

void OrgMainMenu::FillProgramMenu()
{
    AppendRows(program_, {{"&Open...", "Ctrl+O", OrgCmd::Open, Kind::Normal},
                          {"Open &managed...", "Shift+Ctrl+O", OrgCmd::OpenManaged, Kind::Normal}});
    program_->Append(OrgCmd::RecentMenu, _("Recent &files"), recent_);
    AppendRows(program_,
               {{"&Import .ORGAN file...", nullptr, OrgCmd::ImportOrgan, Kind::Normal},
                {"&Close", nullptr, OrgCmd::Close, Kind::Normal},
                Separator,
                {"Relo&ad", nullptr, OrgCmd::Reload, Kind::Normal},
                {"&Revert", nullptr, OrgCmd::Revert, Kind::Normal},
                {"&Properties...", nullptr, OrgCmd::Properties, Kind::Normal},
                Separator,
                {"Registration &load...", nullptr, OrgCmd::LoadRegistration, Kind::Normal},
                {"Registration &save...", nullptr, OrgCmd::SaveRegistration, Kind::Normal},
                {"PIPES crea&tion", nullptr, OrgCmd::CreatePipes, Kind::Normal},
                Separator,
                {"Program &exit", nullptr, OrgCmd::Exit, Kind::Normal}});
}

void OrgMainMenu::FillFunctionsMenu()
{
    // The keypad keys are named as such: wxGTK reads "Num-*" as a plain '*',
    // which would turn every minus typed anywhere into a Setzer step.
    AppendRows(functions_,
               {{"&Setzer SET", "Num *", OrgCmd::SetzerSet, Kind::Check},
                {"Setzer &+1", "Num +", OrgCmd::SetzerPlus1, Kind::Normal},
                {"S&etzer +10", nullptr, OrgCmd::SetzerPlus10, Kind::Normal},
                {"Se&tzer +100", nullptr, OrgCmd::SetzerPlus100, Kind::Normal},
                {"Setzer &-1", "Num -", OrgCmd::SetzerMinus1, Kind::Normal},
                {"Set&zer -10", nullptr, OrgCmd::SetzerMinus10, Kind::Normal},
                {"Setzer -10&0", nullptr, OrgCmd::SetzerMinus100, Kind::Normal},
                {"&C = main registration", nullptr, OrgCmd::GeneralMain, Kind::Normal},
                {"&GC = all stops off", nullptr, OrgCmd::GeneralClear, Kind::Normal},
                {"Setzer &panel", nullptr, OrgCmd::SetzerPanel, Kind::Check},
                {"Setzer setti&ngs...", nullptr, OrgCmd::SetzerSettings, Kind::Normal},
                Separator,
                {"Cresc sett&ings...", nullptr, OrgCmd::CrescSettings, Kind::Normal},
                {"Cresc +&1", nullptr, OrgCmd::CrescPlus1, Kind::Normal},
                {"C&resc -1", nullptr, OrgCmd::CrescMinus1, Kind::Normal},
                {"Cresc-&out", nullptr, OrgCmd::CrescOut, Kind::Check},
                Separator,
                {"Co&upler settings...", nullptr, OrgCmd::CouplerSettings, Kind::Check},
                {"B&ass coupler", nullptr, OrgCmd::BassCoupler, Kind::Check},
                {"&Discant (sopran) coupler", nullptr, OrgCmd::DiscantCoupler, Kind::Check}});
}

void OrgMainMenu::FillSmallMenus()
{
    AppendRows(audio_, {{"&Record...", "Ctrl+R", OrgCmd::Record, Kind::Check},
                        {"&Panic", "Escape", OrgCmd::Panic, Kind::Normal}});

    AppendRows(settings_, {{"&MIDI...", nullptr, OrgCmd::MidiSettings, Kind::Normal},
                           {"&Audio...", nullptr, OrgCmd::AudioSettings, Kind::Normal},
                           {"&Reverb...", nullptr, OrgCmd::ReverbSettings, Kind::Normal},
                           {"&Stops...", nullptr, OrgCmd::StopSettings, Kind::Normal},
                           {"&Preferences...", nullptr, OrgCmd::Preferences, Kind::Normal},
                           {"Fine&tune...", nullptr, OrgCmd::TuneSettings, Kind::Normal}});
    // The language submenu has no member pointer. Once it is appended, it belongs to settings_ and
    // is never refilled.
    auto* language = new wxMenu;
    AppendRows(language, {{"&Hungarian", nullptr, OrgCmd::LanguageHungarian, Kind::Check},
                          {"&English", nullptr, OrgCmd::LanguageEnglish, Kind::Check},
                          {"&German", nullptr, OrgCmd::LanguageGerman, Kind::Check}});
    settings_->AppendSubMenu(language, _("&Language"));

    AppendRows(extras_,
               {{"&Midi log...", nullptr, OrgCmd::MidiLog, Kind::Normal},
                {"&Disposition editor...", nullptr, OrgCmd::DispositionEditor, Kind::Normal},
                {"&Balances...", nullptr, OrgCmd::Balances, Kind::Normal},
                {"&Intonation...", nullptr, OrgCmd::Intonation, Kind::Normal}});
    extras_->AppendSubMenu(tunings_, _("&Tuning systems"));
    auto* shortOctave = new wxMenu;
    AppendRows(shortOctave, {{"&Normal", nullptr, OrgCmd::ShortOctave(0), Kind::Check},
                             {"starting with &E", nullptr, OrgCmd::ShortOctave(1), Kind::Check},
                             {"starting with &C", nullptr, OrgCmd::ShortOctave(2), Kind::Check}});
    extras_->AppendSubMenu(shortOctave, _("Short &octave"));

    AppendRows(view_, {{"&Normal", nullptr, OrgCmd::ViewNormal, Kind::Check},
                       {"&Divided", nullptr, OrgCmd::ViewDivided, Kind::Check},
                       {"&Compact", nullptr, OrgCmd::ViewCompact, Kind::Check},
                       Separator});
    // The layouts and panels submenus are appended with their own command ids; skins_ is appended
    // without one.
    view_->Append(OrgCmd::LayoutsMenu, _("&Layouts"), layouts_);
    view_->AppendSubMenu(skins_, _("&Skins"));
    view_->Append(OrgCmd::PanelsMenu, _("&Panels"), panels_);
    AppendRows(view_,
               {Separator,
                {"Show &enclosure pedals", nullptr, OrgCmd::ShowEnclosurePedals, Kind::Check},
                {"Show &manuals", nullptr, OrgCmd::ShowManuals, Kind::Check},
                {"Show di&visionals", nullptr, OrgCmd::ShowDivisionals, Kind::Check}});

    AppendRows(about_, {{"A&bout", nullptr, OrgCmd::About, Kind::Normal},
                        {"&Wave dump", nullptr, OrgCmd::WaveDump, Kind::Normal}});
}

void OrgMainMenu::DeleteMenus()
{
    // Deleting the bar or the popup deletes every menu below it.
    if (ownsBar_)
        delete bar_;
    // After TakeMenuBar, ownsBar_ is false, so a bar that has been handed on is not deleted here.
    delete popup_;
    bar_ = nullptr;
    popup_ = nullptr;
    ownsBar_ = false;
    // The nulled pointers make every Update call a no-op until the next Build.
    for (wxMenu** menu : {&program_, &functions_, &instruments_, &audio_, &settings_, &extras_,
                          &view_, &about_, &recent_, &tunings_, &skins_, &panels_, &layouts_})
        *menu = nullptr;
}

wxMenuBar* OrgMainMenu::TakeMenuBar()
{
    // From here the caller owns the bar; bar_ still points to it, but DeleteMenus will not delete
    // it.
    ownsBar_ = false;
    return bar_;
}

void OrgMainMenu::UpdateRecentFiles()
{
    if (recent_ == nullptr)
        return;
    // Configuration slots count from 1 and command ids from 0, so slot n=1 uses RecentFile(0) and
    // the label "&1. ". Each slot's old item is removed before its new item is appended, so the
    // items end up in slot order, and a slot with an empty entry leaves no item.
    for (int n = 1; n <= OrgCmd::RecentCount; ++n) {
        const int id = OrgCmd::RecentFile(n - 1);
        if (wxMenuItem* item = recent_->FindChildItem(id))
            recent_->Destroy(item);
        // Without a configuration every entry is empty, and the submenu ends up empty.
        const wxString entry = g_orgConfig != nullptr ? g_orgConfig->GetRecentFile(n) : wxString();
        if (!entry.empty())
            recent_->Append(id, wxString::Format(_("&%d. "), n) + MenuDataText(RecentLabel(entry)),
                            wxString());
    }
}

void OrgMainMenu::UpdateTuningMenu()
{
    if (tunings_ == nullptr)
        return;
    // An empty list (or none) still offers the equal temperament.
    const OrgTuneList* list = theTuneList;
    const int listed = list != nullptr ? list->Count() : 0;
    // At least one item and at most TuningCount items are listed: a list count of 0 gives 1, and a
    // count above TuningCount is capped.
    const int count = std::min<int>(std::max(1, listed), OrgCmd::TuningCount);
    for (int i = 0; i < count; ++i) {
        const OrgTune tune = list != nullptr ? list->GetName(i) : EqualTemperamentName();
        tunings_->AppendCheckItem(OrgCmd::TuningSystem(i), MenuDataText(tune.name), wxString());
    }
}

void OrgMainMenu::UpdatePanelMenus()
{
    if (skins_ == nullptr || panels_ == nullptr)
        return;
    // Both menus are emptied. Skins then get the zoom items, Lock, a separator and No skin ahead
    // of any panels.
    Clear(panels_);
    Clear(skins_);
    AppendZoomItems(skins_);
    AppendRows(skins_, {{"&Lock", nullptr, OrgCmd::SkinLock, Kind::Check},
                        Separator,
                        {"&No skin", nullptr, OrgCmd::NoSkin, Kind::Check}});
    if (theOrgan == nullptr)
        return;
    const ExFrameList& list = PanelWindows(*theOrgan);
    // The loop stops at the smaller of this sum, PanelCount and the list's size.
    const int count = std::min(list.CountWithoutSkin() + list.CountWithSkin(), OrgCmd::PanelCount);
    for (int i = 0; i < count && i < list.Count(); ++i) {
        const ExFrame* panel = list.Frames[i];
        // A panel with no skin name goes to the panels menu, and any other panel to the skins
        // menu. Ids follow list positions, so they run on across both menus.
        wxMenu* target = panel->skinName.empty() ? panels_ : skins_;
        target->AppendCheckItem(OrgCmd::Panel(i), MenuDataText(panel->name), wxString());
    }
}

void OrgMainMenu::UpdateInstrumentsMenu()
{
    if (instruments_ == nullptr)
        return;
    Clear(instruments_);
    long stored = 0;
    if (g_orgConfig != nullptr && g_orgConfig->config != nullptr)
        stored = g_orgConfig->config->ReadLong("Dispositions/Count", 0);
    // The stored count is clamped to 0..DispositionCount, so a negative or missing value gives the
    // "<no dispositions>" item.
    const int count = static_cast<int>(std::clamp<long>(stored, 0, OrgCmd::DispositionCount));
    if (count < 1) {
        instruments_->Append(OrgCmd::NoDispositions, _("<no dispositions>"), wxString());
    } else {
        struct Entry {
            wxString folder; // compared as it stands
            wxString dir;    // the folder with volume and trailing separator
            wxString name;   // file name without folder and extension
        };
        std::vector<Entry> entries;
        for (int e = 0; e < count; ++e) {
            const wxFileName file(g_orgConfig->GetDispositionFile(e));
            const wxString dir = file.GetPath(wxPATH_GET_VOLUME | wxPATH_GET_SEPARATOR);
            // The folder without a trailing separator is used for comparing, and the folder with
            // one is used for display.
            entries.push_back({file.GetPath(wxPATH_GET_VOLUME), dir, file.GetName()});
        }
        // Runs of entries in one folder share a numbered submenu titled with
        // the folder and show bare names; single entries show their path.
        int top = 0;
        wxMenu* group = nullptr;
        int inGroup = 0;
        for (int e = 0; e < count; ++e) {
            // Only neighbouring entries are compared, so one folder that appears in two separate
            // runs gives two groups or single entries.
            const bool sameAsNext = e + 1 < count && entries[e].folder == entries[e + 1].folder;
            // Example: with folders A, A, B, A, the first two entries form submenu "&1. A/"
            // holding "&1. x" and "&2. y". B's entry becomes "&2. B/z", and the last A entry,
            // which has no matching next entry, becomes "&3. A/w".
            if (group == nullptr && sameAsNext) {
                group = new wxMenu;
                inGroup = 0;
                instruments_->AppendSubMenu(group,
                                            MenuNumberPrefix(top++) + MenuDataText(entries[e].dir));
            }
            if (group != nullptr) {
                // The command id stays Disposition(e) whatever the grouping, so ids follow the
                // configuration order.
                group->Append(OrgCmd::Disposition(e),
                              MenuNumberPrefix(inGroup++) + MenuDataText(entries[e].name),
                              wxString());
                // When the next entry has a different folder, the run ends and that entry starts
                // afresh.
                if (!sameAsNext)
                    group = nullptr;
            } else {
                instruments_->Append(OrgCmd::Disposition(e),
                                     MenuNumberPrefix(top++) +
                                         MenuDataText(entries[e].dir + entries[e].name),
                                     wxString());
            }
        }
    }
    // The separator and Modify item are appended in every case, including when there are no
    // dispositions.
    instruments_->AppendSeparator();
    instruments_->Append(OrgCmd::ModifyDispositions, _("&Modify..."), wxString());
}

void OrgMainMenu::UpdateLayoutsMenu()
{
    if (layouts_ == nullptr)
        return;
    Clear(layouts_);
    // With no organ, or with an organ of one layout or none, the layouts submenu stays empty.
    if (theOrgan == nullptr || theOrgan->NLay <= 1)
        return;
    const int count = std::min<int>(theOrgan->NLay, OrgCmd::LayoutCount);
    for (int i = 0; i < count; ++i) {
        // LayoutNames can be shorter than NLay; any missing name is taken from
        // OrgFile::DefaultLayoutName.
        const wxString name = i < static_cast<int>(theOrgan->LayoutNames.size())
                                  ? theOrgan->LayoutNames[i]
                                  : OrgFile::DefaultLayoutName(i);
        layouts_->AppendCheckItem(OrgCmd::Layout(i), MenuNumberPrefix(i) + MenuDataText(name),
                                  wxString());
    }
}
