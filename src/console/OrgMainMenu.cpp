#include "console/OrgMainMenu.h"

#include "console/ExFrame.h"
#include "files/OrgFile.h"
#include "foundation/OrgConfig.h"
#include "foundation/OrgGlobals.h"

#include <wx/config.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/menu.h>

#include <algorithm>

namespace {

TuningNamesSource& TuningNames()
{
    static TuningNamesSource source;
    return source;
}

const OrgResetHook resetTuningNames([] { TuningNames() = nullptr; });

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
    for (size_t i = menu->GetMenuItemCount(); i > 0; --i)
        menu->Destroy(menu->FindItemByPosition(i - 1));
}

constexpr MenuRow Separator{nullptr, nullptr, 0, Kind::Separator};

// A recent entry keeps its extension unless it is written exactly as one of
// the organ extensions (a path typed in capitals is shown as it stands).
wxString RecentLabel(const wxString& path)
{
    for (const char* ext : {".pipes", ".disp", ".organ"})
        if (path.EndsWith(ext))
            return path.Left(path.length() - wxStrlen(ext));
    return path;
}

} // namespace

wxString MenuNumberPrefix(int index)
{
    if (index >= 0 && index <= 8)
        return wxString::Format(_("&%d. "), index + 1);
    if (index == 9)
        return "1&0. ";
    return wxString();
}

wxString MenuDataText(const wxString& text)
{
    wxString doubled = text;
    doubled.Replace("&", "&&");
    return doubled;
}

void SetTuningNamesSource(TuningNamesSource source)
{
    TuningNames() = std::move(source);
}

void AppendZoomItems(wxMenu* menu)
{
    AppendRows(menu, {{"Original size", nullptr, OrgMainMenu::ZoomOriginal, Kind::Normal},
                      {"Fit to screen", nullptr, OrgMainMenu::ZoomFit, Kind::Normal}});
}

wxMenu* CreateZoomMenu()
{
    auto* menu = new wxMenu;
    AppendZoomItems(menu);
    return menu;
}

void OrgMainMenu::Build(bool popup)
{
    DeleteMenus();
    popupForm_ = popup;
    for (wxMenu** menu : {&program_, &functions_, &instruments_, &audio_, &settings_, &extras_,
                          &view_, &about_, &recent_, &tunings_, &skins_, &panels_, &layouts_})
        *menu = new wxMenu;

    FillProgramMenu();
    FillFunctionsMenu();
    FillSmallMenus();

    UpdateRecentFiles();
    UpdateTuningMenu();
    UpdatePanelMenus();
    UpdateInstrumentsMenu();
    UpdateLayoutsMenu();

    const std::pair<wxMenu*, const char*> tops[] = {
        {program_, "&Pelmora"}, {functions_, "&Functions"}, {instruments_, "&Instruments"},
        {audio_, "&Audio"},     {settings_, "&Settings"},   {extras_, "E&xtras"},
        {view_, "&View"},       {about_, "A&bout"},
    };
    if (popup) {
        popup_ = new wxMenu;
        for (const auto& [menu, title] : tops)
            popup_->AppendSubMenu(menu, wxGetTranslation(title));
        AppendRows(popup_, {{"Program &exit", nullptr, 5006, Kind::Normal}});
    } else {
        bar_ = new wxMenuBar;
        ownsBar_ = true;
        for (const auto& [menu, title] : tops)
            bar_->Append(menu, wxGetTranslation(title));
    }
}

void OrgMainMenu::FillProgramMenu()
{
    AppendRows(program_, {{"&Open...", "Ctrl+O", 6000, Kind::Normal},
                          {"Open &managed...", "Shift+Ctrl+O", 6002, Kind::Normal}});
    program_->AppendSubMenu(recent_, _("Recent &files"));
    AppendRows(program_, {{"&Import .ORGAN file...", nullptr, 6001, Kind::Normal},
                          {"C&lose", nullptr, 6016, Kind::Normal},
                          Separator,
                          {"R&eload", nullptr, 6003, Kind::Normal},
                          {"&Revert", nullptr, 6004, Kind::Normal},
                          {"&Properties...", nullptr, 6019, Kind::Normal},
                          Separator,
                          {"Registration &load...", nullptr, 6021, Kind::Normal},
                          {"Registration &save...", nullptr, 6020, Kind::Normal},
                          {"&PIPES creation", nullptr, 6018, Kind::Normal},
                          Separator,
                          {"Program &exit", nullptr, 5006, Kind::Normal}});
}

void OrgMainMenu::FillFunctionsMenu()
{
    // The keypad keys are named as such: wxGTK reads "Num-*" as a plain '*',
    // which would turn every minus typed anywhere into a Setzer step.
    AppendRows(functions_, {{"&Setzer SET", "Num *", 6022, Kind::Check},
                            {"Setzer &+1", "Num +", 6024, Kind::Normal},
                            {"S&etzer +10", nullptr, 6025, Kind::Normal},
                            {"Se&tzer +100", nullptr, 6026, Kind::Normal},
                            {"Setzer &-1", "Num -", 6027, Kind::Normal},
                            {"Set&zer -10", nullptr, 6028, Kind::Normal},
                            {"Setze&r -100", nullptr, 6029, Kind::Normal},
                            {"&C = main registration", nullptr, 6030, Kind::Normal},
                            {"&GC = all stops off", nullptr, 6031, Kind::Normal},
                            {"Setzer &panel", nullptr, 6032, Kind::Check},
                            {"Setzer setti&ngs...", nullptr, 6033, Kind::Normal},
                            Separator,
                            {"Cresc &settings...", nullptr, 6070, Kind::Normal},
                            {"Cresc +&1", nullptr, 6071, Kind::Normal},
                            {"C&resc -1", nullptr, 6072, Kind::Normal},
                            {"Cresc-&out", nullptr, 6073, Kind::Check},
                            Separator,
                            {"&Coupler settings...", nullptr, 6075, Kind::Check},
                            {"B&ass coupler", nullptr, 6076, Kind::Check},
                            {"&Discant (sopran) coupler", nullptr, 6077, Kind::Check}});
}

void OrgMainMenu::FillSmallMenus()
{
    AppendRows(audio_, {{"&Record...", "Ctrl+R", 6282, Kind::Check},
                        {"&Panic", "Escape", 6283, Kind::Normal}});

    AppendRows(settings_, {{"&MIDI...", nullptr, 7286, Kind::Normal},
                           {"&Audio...", nullptr, 7287, Kind::Normal},
                           {"&Reverb...", nullptr, 7288, Kind::Normal},
                           {"&Stops...", nullptr, 7290, Kind::Normal},
                           {"&Preferences...", nullptr, 7289, Kind::Normal},
                           {"Fine&tune...", nullptr, 7292, Kind::Normal}});
    auto* language = new wxMenu;
    AppendRows(language, {{"Hungarian", nullptr, LanguageFirst, Kind::Check},
                          {"English", nullptr, LanguageFirst + 1, Kind::Check},
                          {"German", nullptr, LanguageFirst + 2, Kind::Check}});
    settings_->AppendSubMenu(language, _("Language"));

    AppendRows(extras_, {{"&Midi log...", nullptr, 6078, Kind::Normal},
                         {"&Disposition editor...", nullptr, 6079, Kind::Normal},
                         {"&Balances...", nullptr, 6080, Kind::Normal},
                         {"&Intonation...", nullptr, 6081, Kind::Normal}});
    extras_->AppendSubMenu(tunings_, _("&Tuning systems"));
    auto* shortOctave = new wxMenu;
    AppendRows(shortOctave, {{"&Normal", nullptr, ShortOctaveFirst, Kind::Check},
                             {"starting with &E", nullptr, ShortOctaveFirst + 1, Kind::Check},
                             {"starting with &C", nullptr, ShortOctaveFirst + 2, Kind::Check}});
    extras_->AppendSubMenu(shortOctave, _("Short &octave"));

    AppendRows(view_, {{"&Normal", nullptr, 7316, Kind::Check},
                       {"&Divided", nullptr, 7317, Kind::Check},
                       {"&Compact", nullptr, 7318, Kind::Check},
                       Separator});
    view_->AppendSubMenu(layouts_, _("&Layouts"));
    view_->AppendSubMenu(skins_, _("&Skins"));
    view_->AppendSubMenu(panels_, _("&Panels"));
    AppendRows(view_, {Separator,
                       {"Show &enclosure pedals", nullptr, 7319, Kind::Check},
                       {"Show &manuals", nullptr, 7320, Kind::Check},
                       {"Show di&visionals", nullptr, 7321, Kind::Check}});

    AppendRows(about_, {{"A&bout", nullptr, 7298, Kind::Normal},
                        {"Wave dump", nullptr, 7299, Kind::Normal}});
}

void OrgMainMenu::DeleteMenus()
{
    // Deleting the bar or the popup deletes every menu below it.
    if (ownsBar_)
        delete bar_;
    delete popup_;
    bar_ = nullptr;
    popup_ = nullptr;
    ownsBar_ = false;
    for (wxMenu** menu : {&program_, &functions_, &instruments_, &audio_, &settings_, &extras_,
                          &view_, &about_, &recent_, &tunings_, &skins_, &panels_, &layouts_})
        *menu = nullptr;
}

wxMenuBar* OrgMainMenu::TakeMenuBar()
{
    ownsBar_ = false;
    return bar_;
}

void OrgMainMenu::UpdateRecentFiles()
{
    if (recent_ == nullptr)
        return;
    for (int n = 1; n <= RecentBlock; ++n) {
        const int id = RecentFirst + n - 1;
        if (wxMenuItem* item = recent_->FindChildItem(id))
            recent_->Destroy(item);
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
    std::vector<wxString> names = TuningNames() ? TuningNames()() : std::vector<wxString>();
    if (names.empty())
        names.push_back(_("Equal"));
    const int count = std::min<int>(static_cast<int>(names.size()), TuningBlock);
    for (int i = 0; i < count; ++i)
        tunings_->AppendCheckItem(TuningFirst + i, MenuDataText(names[i]), wxString());
}

void OrgMainMenu::UpdatePanelMenus()
{
    if (skins_ == nullptr || panels_ == nullptr)
        return;
    Clear(panels_);
    Clear(skins_);
    AppendZoomItems(skins_);
    AppendRows(skins_, {{"Lock", nullptr, SkinLock, Kind::Check},
                        Separator,
                        {"No skin", nullptr, NoSkin, Kind::Check}});
    if (theOrgan == nullptr)
        return;
    const ExFrameList& list = theOrgan->Panels;
    const int count = std::min(list.CountWithoutSkin() + list.CountWithSkin(), PanelBlock);
    for (int i = 0; i < count && i < list.Count(); ++i) {
        const ExFrame* panel = list.Frames[i];
        wxMenu* target = panel->skinName.empty() ? panels_ : skins_;
        target->AppendCheckItem(PanelFirst + i, MenuDataText(panel->name), wxString());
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
    const int count = static_cast<int>(std::clamp<long>(stored, 0, DispositionBlock));
    if (count < 1) {
        instruments_->Append(NoDispositions, _("<no dispositions>"), wxString());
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
            entries.push_back({file.GetPath(wxPATH_GET_VOLUME), dir, file.GetName()});
        }
        // Runs of entries in one folder share a numbered submenu titled with
        // the folder and show bare names; single entries show their path.
        int top = 0;
        wxMenu* group = nullptr;
        int inGroup = 0;
        for (int e = 0; e < count; ++e) {
            const bool sameAsNext = e + 1 < count && entries[e].folder == entries[e + 1].folder;
            if (group == nullptr && sameAsNext) {
                group = new wxMenu;
                inGroup = 0;
                instruments_->AppendSubMenu(group,
                                            MenuNumberPrefix(top++) + MenuDataText(entries[e].dir));
            }
            if (group != nullptr) {
                group->Append(DispositionFirst + e,
                              MenuNumberPrefix(inGroup++) + MenuDataText(entries[e].name),
                              wxString());
                if (!sameAsNext)
                    group = nullptr;
            } else {
                instruments_->Append(DispositionFirst + e,
                                     MenuNumberPrefix(top++) +
                                         MenuDataText(entries[e].dir + entries[e].name),
                                     wxString());
            }
        }
    }
    instruments_->AppendSeparator();
    instruments_->Append(ModifyDispositions, _("&Modify..."), wxString());
}

void OrgMainMenu::UpdateLayoutsMenu()
{
    if (layouts_ == nullptr)
        return;
    Clear(layouts_);
    if (theOrgan == nullptr || theOrgan->NLay <= 1)
        return;
    const int count = std::min<int>(theOrgan->NLay, LayoutBlock);
    for (int i = 0; i < count; ++i) {
        const wxString name = i < static_cast<int>(theOrgan->LayoutNames.size())
                                  ? theOrgan->LayoutNames[i]
                                  : OrgFile::DefaultLayoutName(i);
        layouts_->AppendCheckItem(LayoutFirst + i, MenuNumberPrefix(i) + MenuDataText(name),
                                  wxString());
    }
}
