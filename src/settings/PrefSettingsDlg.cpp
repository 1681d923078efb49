/*
 * Builds a three-page preferences sheet (File, Registration, Toolbar), fills each control from the
 * stored configuration, and writes the controls back to it on OK. The constructor first records
 * the loaded organ's button style in keptButtonStyle. OnStopsStyle then writes every spin change
 * straight onto the organ and redraws the console as a preview. OnOK copies the spin value into
 * keptButtonStyle, and the destructor puts keptButtonStyle back. The preview therefore survives OK
 * and is undone by Cancel. OnOK also applies the bass and discant couplers to the loaded organ.
 */
#include "settings/PrefSettingsDlg.h"

#include "files/OrgDefinitionParser.h"
#include "files/OrgFile.h"
#include "foundation/MidiFunctionName.h"
#include "foundation/OrgConfig.h"
#include "foundation/OrgPrompt.h"
#include "model/ConsolePanelLink.h"
#include "model/OrgFrameLink.h"

#include <algorithm>

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/config.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

// Entry i names bit 1 << i of the toolbar mask, so the order here is the bit order that
// BuildToolbarPage and OnOK rely on. The strings stay untranslated here and are translated only
// when appended to the list.
const char* const ToolbarControlNames[PrefSettingsDlg::ToolbarEntries] = {
    "Open",      "Reload", "Properties", "Bass coupler", "Discant coupler",
    "Record",    "Panic",  "Setzer SET", "Setzer",       "Finetune",
    "Transpose", "Volume", "Midi",       "Crescendo",    "Enclosure"};

namespace {

// Pixels of the "Asked entries" questions' lines.
constexpr int QuestionWidth = 260;

// Window ids that route events through the event table below, so each id must stay distinct among
// the dialog's controls.
constexpr int IdFileText = 100;
constexpr int IdBrowse = 101;
constexpr int IdStopsStyle = 102;
constexpr int IdSetzerType = 104;
constexpr int IdDynamicLevel = 105;
constexpr int IdToolbar = 106;

// The manual names of the coupler choices, after "(nothing)"; the names of the
// MIDI functions of manuals 1 to 5.
constexpr int FirstManualFunction = 9;
constexpr int CouplerManuals = 5;

// Dereferences g_orgConfig without a check, so the configuration must exist before any page is
// built or OK is handled.
OrgConfig& Config()
{
    return *g_orgConfig;
}

// The choice index equals the stored value: 0 is "(nothing)" and 1 to 5 are the manuals. A stored
// 3 selects the third manual, while -1 or 7 fall back to "(nothing)". OnOK stores GetSelection()
// unchanged, so the mapping holds both ways.
wxChoice* ManualChoice(wxWindow* parent, int selection)
{
    auto* choice = new wxChoice(parent, wxID_ANY);
    choice->Append(_("(nothing)"));
    for (int i = 0; i < CouplerManuals; ++i)
        choice->Append(MidiFunctionName(FirstManualFunction + i));
    choice->SetSelection(selection >= 0 && selection <= CouplerManuals ? selection : 0);
    return choice;
}

// A choice of `items`; a stored value outside them selects the first.
wxChoice* ItemChoice(wxWindow* parent, int id, const wxArrayString& items, int selection)
{
    auto* choice = new wxChoice(parent, id, wxDefaultPosition, wxDefaultSize, items);
    // 150 pixels, or the width the longest entry needs.
    choice->SetInitialSize(wxSize(std::max(150, choice->GetBestSize().x), -1));
    // For the three Setzer items, a stored 3 or -1 selects item 0, which OnOK then saves in place
    // of the bad value.
    choice->SetSelection(selection >= 0 && selection < static_cast<int>(items.size()) ? selection
                                                                                      : 0);
    return choice;
}

// Does nothing while there is no console panel. Otherwise it rebuilds the console and repaints it,
// so a changed button style becomes visible.
void RedrawConsole()
{
    if (ConsolePanelLink* panel = GetConsolePanelLink()) {
        panel->RebuildConsole(0, 0);
        panel->RefreshAll();
    }
}

} // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(PrefSettingsDlg, wxPropertySheetDialog)
    EVT_TEXT(IdFileText, PrefSettingsDlg::OnFileText)
    EVT_BUTTON(IdBrowse, PrefSettingsDlg::OnBrowse)
    EVT_BUTTON(wxID_OK, PrefSettingsDlg::OnOK)
    EVT_SPINCTRL(IdStopsStyle, PrefSettingsDlg::OnStopsStyle)
wxEND_EVENT_TABLE()
    // clang-format on

    PrefSettingsDlg::PrefSettingsDlg(wxWindow* parent)
{
    // Two-step creation: the sheet and its book control exist only after Create, so the pages
    // below can be parented to GetBookCtrl().
    Create(parent, wxID_ANY, _("Preferences"), wxDefaultPosition, wxSize(600, 550),
           wxDEFAULT_DIALOG_STYLE, "dialog");
    CreateButtons(wxOK | wxCANCEL);
    // Must be read before BuildRegistrationPage, which seeds the stop-style spin from it. With no
    // organ loaded, it is 0.
    keptButtonStyle = theOrgan != nullptr ? theOrgan->DispButtonStyle : 0;

    wxBookCtrlBase* book = GetBookCtrl();
    auto* file = new wxPanel(book, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                             wxTAB_TRAVERSAL | wxNO_BORDER);
    auto* registration = new wxPanel(book, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                     wxTAB_TRAVERSAL | wxNO_BORDER);
    auto* bar = new wxPanel(book, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                            wxTAB_TRAVERSAL | wxNO_BORDER);
    // The pages are fully built before they are added; the AddPage order gives the tab order.
    BuildFilePage(file);
    BuildRegistrationPage(registration);
    BuildToolbarPage(bar);
    book->AddPage(file, _("File"));
    book->AddPage(registration, _("Registration"));
    book->AddPage(bar, _("Toolbar"));
    // The sheet keeps its size; the pages are laid out within it.
    SetSize(wxSize(600, 550));
    Layout();
}

PrefSettingsDlg::~PrefSettingsDlg()
{
    // After OK, keptButtonStyle holds the spin's value, so the previewed style stays. After Cancel
    // it holds the style read at construction, so the preview is undone. The console is redrawn in
    // both cases.
    if (theOrgan != nullptr)
        theOrgan->DispButtonStyle = static_cast<int16_t>(keptButtonStyle);
    RedrawConsole();
}

void PrefSettingsDlg::BuildFilePage(wxPanel* page)
{
    OrgConfig& config = Config();
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(page, wxID_ANY, _("User settings: ") + config.GetUserPath()), 0,
                wxALL, 5);
    column->Add(new wxStaticLine(page, wxID_ANY), 0, wxALL | wxEXPAND, 5);

    auto* startBox = new wxStaticBoxSizer(wxVERTICAL, page, _("Loading disposition at startup"));
    wxWindow* box = startBox->GetStaticBox();
    // wxRB_GROUP starts one group, so "nothing", "last" and "file" are mutually exclusive even
    // though "file" sits in its own row.
    loadNothing = new wxRadioButton(box, wxID_ANY, _("&nothing"), wxDefaultPosition, wxDefaultSize,
                                    wxRB_GROUP);
    loadLast = new wxRadioButton(box, wxID_ANY, _("&last disposition"));
    startBox->Add(loadNothing, 0, wxALL, 5);
    startBox->Add(loadLast, 0, wxALL, 5);
    auto* fileRow = new wxBoxSizer(wxHORIZONTAL);
    loadFile = new wxRadioButton(box, wxID_ANY, _("&file:"));
    wxString stored;
    // The path is read straight from the underlying wxConfig under "AutoLoadFile", with an empty
    // default when the key is missing.
    config.config->Read("AutoLoadFile", &stored, wxString());
    fileText = new wxTextCtrl(box, IdFileText, stored, wxDefaultPosition, wxSize(300, -1));
    browse = new wxButton(box, IdBrowse, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    fileRow->Add(loadFile, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    fileRow->Add(fileText, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    fileRow->Add(browse, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    startBox->Add(fileRow);
    // Precedence: the first-file flag wins. Next, an empty path or the inhibit flag means
    // "nothing". For example, path "a.organ" with both flags false selects "file".
    if (config.GetAutoLoadFirstFile())
        loadLast->SetValue(true);
    else if (stored.empty() || config.GetAutoLoadInhibit())
        loadNothing->SetValue(true);
    else
        loadFile->SetValue(true);
    column->Add(startBox, 0, wxALL | wxEXPAND, 5);

    auto* askedBox = new wxStaticBoxSizer(wxVERTICAL, page, _("Asked entries"));
    wxWindow* asked = askedBox->GetStaticBox();
    // Four columns: the question plus three answers. The editor rows have two answers and fill the
    // fourth cell with a spacer.
    auto* grid = new wxFlexGridSizer(4, 5, 5);
    // The questions wrap, so that the three answers fit beside them.
    const auto question = [asked](const wxString& label) {
        auto* text = new wxStaticText(asked, wxID_ANY, label);
        text->Wrap(QuestionWidth);
        return text;
    };
    // Row order must match cache[row] and the three setters called in OnOK.
    const wxString cacheLabels[CacheRows] = {_("...if .PIPES file does not exist:"),
                                             _("...if .PIPES file is bad:"),
                                             _("...if .PIPES file has old version:")};
    const wxString lastAnswer[CacheRows] = {_("generate"), _("re-generate"), _("re-generate")};
    const int cacheValues[CacheRows] = {config.GetPipesFileNotExist(), config.GetPipesFileBad(),
                                        config.GetPipesFileOld()};
    for (int row = 0; row < CacheRows; ++row) {
        grid->Add(question(cacheLabels[row]), 0, wxALIGN_CENTER_VERTICAL);
        const wxString texts[3] = {_("skip"), _("ask"), lastAnswer[row]};
        for (int value = 0; value < 3; ++value) {
            // wxRB_GROUP on the first answer starts a new group for each row, so the rows do not
            // clear one another.
            cache[row][value] = new wxRadioButton(asked, wxID_ANY, texts[value], wxDefaultPosition,
                                                  wxDefaultSize, value == 0 ? wxRB_GROUP : 0);
            grid->Add(cache[row][value]);
        }
        // The stored value is the answer's index: 0 skip, 1 ask, 2 generate. A stored 1 checks
        // "ask".
        for (int value = 0; value < 3; ++value)
            cache[row][value]->SetValue(cacheValues[row] == value);
    }
    // OnOK writes 2 for the first answer and 1 for "ask". For example, a stored 0 shows "delete"
    // checked and is saved as 2 at OK.
    auto editorRow = [&](const wxString& label, const wxString& doIt, wxRadioButton*& yes,
                         wxRadioButton*& ask, int stored) {
        grid->Add(question(label), 0, wxALIGN_CENTER_VERTICAL);
        yes =
            new wxRadioButton(asked, wxID_ANY, doIt, wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
        ask = new wxRadioButton(asked, wxID_ANY, _("ask"));
        grid->Add(yes);
        grid->Add(ask);
        // The spacer fills the fourth column so the grid's cells stay aligned.
        grid->AddSpacer(0);
        // Only 1 asks; any other stored value is the standing answer.
        (stored == 1 ? ask : yes)->SetValue(true);
    };
    editorRow(_("...if dispo-editor modifies .PIPES file:"), _("delete"), pipesDelete,
              pipesDeleteAsk, config.GetPipesFileDelete());
    editorRow(_("...if dispo-editor deletes .USER file and/or convert .ORGAN file:"), _("do it"),
              userDelete, userDeleteAsk, config.GetUserFileDelete());
    askedBox->Add(grid, 0, wxALL, 5);
    column->Add(askedBox, 0, wxALL | wxEXPAND, 5);
    page->SetSizer(column);
}

void PrefSettingsDlg::BuildRegistrationPage(wxPanel* page)
{
    OrgConfig& config = Config();
    auto* column = new wxBoxSizer(wxVERTICAL);

    auto* styleRow = new wxBoxSizer(wxHORIZONTAL);
    styleRow->Add(new wxStaticText(page, wxID_ANY, _("Stops style: ")), 0,
                  wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // Style range 0..14, starting at the style kept at construction. The spin is disabled when no
    // organ is loaded.
    stopsStyle = new wxSpinCtrl(page, IdStopsStyle, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                wxSP_ARROW_KEYS, 0, 14, keptButtonStyle);
    stopsStyle->Enable(theOrgan != nullptr);
    styleRow->Add(stopsStyle, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    column->Add(styleRow);

    auto* bassRow = new wxBoxSizer(wxHORIZONTAL);
    bassRow->Add(new wxStaticText(page, wxID_ANY, _("&Bass to ped coupler:")), 0,
                 wxALIGN_CENTER_VERTICAL | wxALL, 5);
    bassSource = ManualChoice(page, config.GetBassCouplerSource());
    bassRow->Add(bassSource, 0, wxALL, 5);
    column->Add(bassRow);

    auto* discantBox = new wxStaticBoxSizer(wxVERTICAL, page, _("&Discant (sopran) coupler:"));
    wxWindow* discant = discantBox->GetStaticBox();
    // Two pairs a row: the three in one row are wider than the page.
    auto* cells = new wxFlexGridSizer(4, 5, 5);
    cells->Add(new wxStaticText(discant, wxID_ANY, _("&Source:")), 0, wxALIGN_CENTER_VERTICAL);
    discantSource = ManualChoice(discant, config.GetDiscantCouplerSource());
    cells->Add(discantSource);
    cells->Add(new wxStaticText(discant, wxID_ANY, _("&Target:")), 0, wxALIGN_CENTER_VERTICAL);
    discantDest = ManualChoice(discant, config.GetDiscantCouplerDest());
    cells->Add(discantDest);
    cells->Add(new wxStaticText(discant, wxID_ANY, _("&Order:")), 0, wxALIGN_CENTER_VERTICAL);
    discantOrder = new wxChoice(discant, wxID_ANY);
    discantOrder->Append(_("straight"));
    discantOrder->Append(_("super"));
    // Any non-zero stored shift shows "super". OnOK writes 12 for "super" and 0 for "straight", so
    // a stored 7 is saved back as 12.
    discantOrder->SetSelection(config.GetDiscantCouplerShift() != 0 ? 1 : 0);
    cells->Add(discantOrder);
    discantBox->Add(cells, 0, wxALL, 5);
    column->Add(discantBox, 0, wxALL | wxEXPAND, 5);

    saveSpecCouplers = new wxCheckBox(page, wxID_ANY, _("Save spec. couplers into Setzer"));
    saveSpecCouplers->SetValue(config.GetSaveSpecCouplers());
    column->Add(saveSpecCouplers, 0, wxALL, 5);

    auto* setzerRow = new wxBoxSizer(wxHORIZONTAL);
    setzerRow->Add(new wxStaticText(page, wxID_ANY, _("Setzer Type: ")), 0,
                   wxALIGN_CENTER_VERTICAL | wxALL, 5);
    wxArrayString setzerItems;
    // The item index is the stored Setzer type, so the order of these entries is part of the
    // stored format.
    setzerItems.Add(_("Linear 000-511"));
    setzerItems.Add(_("x8 Blocks A1-H8"));
    setzerItems.Add(_("x10 Blocks 000-499"));
    setzerType = ItemChoice(page, IdSetzerType, setzerItems, config.GetSetzerType());
    setzerRow->Add(setzerType, 0, wxALL, 5);
    column->Add(setzerRow);

    auto* dynamicRow = new wxBoxSizer(wxHORIZONTAL);
    dynamicRow->Add(new wxStaticText(page, wxID_ANY, _("Dynamic keyboard: ")), 0,
                    wxALIGN_CENTER_VERTICAL | wxALL, 5);
    wxArrayString dynamicItems;
    // The index is the stored dynamic level. Only the word is translated; the percentage suffix is
    // appended as is.
    dynamicItems.Add(_("static"));
    dynamicItems.Add(_("strong") + " (+/- 50%)");
    dynamicItems.Add(_("medium") + " (+/- 25%)");
    dynamicItems.Add(_("light") + " (+/- 12%)");
    dynamicLevel = ItemChoice(page, IdDynamicLevel, dynamicItems, config.GetDynamicLevel());
    dynamicRow->Add(dynamicLevel, 0, wxALL, 5);
    column->Add(dynamicRow);
    page->SetSizer(column);
}

void PrefSettingsDlg::BuildToolbarPage(wxPanel* page)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    toolbar = new wxCheckListBox(page, IdToolbar);
    // Each checked entry is a set bit. For example, a mask of 5 (bits 0 and 2) checks "Open" and
    // "Properties".
    const int32_t mask = Config().GetTBControls();
    for (int i = 0; i < ToolbarEntries; ++i) {
        toolbar->Append(wxGetTranslation(ToolbarControlNames[i]));
        toolbar->Check(i, (mask & (1 << i)) != 0);
    }
    column->Add(toolbar, 1, wxALL | wxEXPAND, 5);
    page->SetSizer(column);
}

// Any edit of the path selects "file", including the one OnBrowse makes.
void PrefSettingsDlg::OnFileText(wxCommandEvent&)
{
    loadFile->SetValue(true);
}

void PrefSettingsDlg::OnBrowse(wxCommandEvent&)
{
    // An empty path means the chooser was cancelled, and the typed path is left as it was.
    const wxString path = GetPrompt().ChooseOpenFile(
        _("Select file"), _("Loadable file") + "|*.organ;*.disp;*.pipes", wxString(), this);
    if (!path.empty())
        fileText->SetValue(path); // the text change selects "&file:"
}

// A live preview: the organ's style changes at once, and the destructor decides whether it stays.
// The console is redrawn even when no organ is loaded.
void PrefSettingsDlg::OnStopsStyle(wxSpinEvent&)
{
    if (theOrgan != nullptr)
        theOrgan->DispButtonStyle = static_cast<int16_t>(stopsStyle->GetValue());
    RedrawConsole();
}

void PrefSettingsDlg::OnOK(wxCommandEvent& event)
{
    OrgConfig& config = Config();
    // The three radio buttons set both flags. The path is stored only when "file" is chosen, so
    // the other choices keep the previous path.
    config.SetAutoLoadFirstFile(loadLast->GetValue());
    config.SetAutoLoadInhibit(loadNothing->GetValue());
    if (loadFile->GetValue())
        config.SetAutoLoadFile(fileText->GetValue());

    // Selections are stored as the ManualChoice indices, with 0 meaning "(nothing)".
    config.SetBassCouplerSource(bassSource->GetSelection());
    config.SetDiscantCouplerSource(discantSource->GetSelection());
    config.SetDiscantCouplerDest(discantDest->GetSelection());
    config.SetDiscantCouplerShift(discantOrder->GetSelection() == 1 ? 12 : 0);
    config.SetSaveSpecCouplers(saveSpecCouplers->GetValue());
    // The couplers are applied from the values just stored rather than from the controls, and only
    // when an organ is loaded.
    if (theOrgan != nullptr)
        ApplySpecialCouplers(*theOrgan, config.GetBassCouplerSource(),
                             config.GetDiscantCouplerSource(), config.GetDiscantCouplerDest(),
                             config.GetDiscantCouplerShift());

    // Maps a row's group to 0 skip, 1 ask or 2 generate. When neither of the first two is checked,
    // the result is 2.
    auto answer = [](wxRadioButton* const buttons[3]) {
        return buttons[0]->GetValue() ? 0 : buttons[1]->GetValue() ? 1 : 2;
    };
    config.SetPipesFileNotExist(answer(cache[0]));
    config.SetPipesFileBad(answer(cache[1]));
    config.SetPipesFileOld(answer(cache[2]));
    // Stores the same 2-or-1 values that editorRow reads back.
    config.SetPipesFileDelete(pipesDelete->GetValue() ? 2 : 1);
    config.SetUserFileDelete(userDelete->GetValue() ? 2 : 1);

    // Keeping the spin's value here makes the destructor leave the new style on the organ.
    keptButtonStyle = stopsStyle->GetValue();
    config.SetSetzerType(setzerType->GetSelection());
    config.SetDynamicLevel(dynamicLevel->GetSelection());
    // For example, checking entries 0 and 14 gives 1 | 16384 = 16385.
    int32_t mask = 0;
    for (int i = 0; i < ToolbarEntries; ++i) {
        if (toolbar->IsChecked(i))
            mask |= 1 << i;
    }
    config.SetTBControls(mask);
    // The frame does nothing with it while no organ is loaded.
    if (OrgFrameLink* frame = GetOrgFrameLink())
        frame->SetModified(true, false);
    // Skipping lets the default OK handling run and close the dialog. Without it, the dialog would
    // stay open.
    event.Skip();
}
