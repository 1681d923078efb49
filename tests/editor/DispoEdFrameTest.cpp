// The disposition editor in the running program: opened by the main frame's
// command over the demo organ, closed with the organ, and selecting and
// moving what the organist clicks on the console and on a bitmap panel.
#include "EditorTestSupport.h"

#include "app/DemoFrameFixture.h"
#include "console/ExFrameList.h"
#include "console/ExTestSupport.h"
#include "console/OrgFrameMeters.h"
#include "console/OrgMeter.h"
#include "console/OrgMousePosition.h"
#include "console/PelmorPanel.h"
#include "foundation/DispKeyTable.h"
#include "foundation/OrgCommandIds.h"
#include "foundation/OrgIniFile.h"
#include "foundation/OrgIniVocab.h"
#include "intonation/ADSRDlg.h"
#include "model/OrgStop.h"
#include "console/OrgMainMenu.h"
#include "editor/DispoEdPanels.h"
#include "files/MakeUserFilePath.h"
#include "support/DisplayInput.h"
#include "support/ModalSteps.h"
#include "support/PopupMenuPick.h"
#include "support/SavedDisposition.h"
#include "support/ValueDialogDouble.h"

#include <wx/app.h>
#include <wx/ffile.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/weakref.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <regex>
#include <sstream>

namespace {

using namespace DispoItem;

DispoEd* OpenEditor()
{
    return dynamic_cast<DispoEd*>(GetDispoEdLink());
}

int EditorWindows()
{
    int count = 0;
    for (wxWindow* window : wxTopLevelWindows)
        if (dynamic_cast<DispoEd*>(window) != nullptr && !window->IsBeingDeleted())
            ++count;
    return count;
}

class DispoEdFrameGui : public DemoFrameTest {
protected:
    void Command(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        wxPostEvent(frame, event);
        PumpQueuedEvents(frame);
    }
    // Opens the editor from the menu. A save still running from the load
    // holds the command back like user input, so it is waited for.
    //
    // The first load into a fresh user folder asks for a save of where the
    // window went, five seconds on; whether that user file is there when the
    // editor opens, and so whether the editor asks to fold it into the
    // disposition, depended on how fast the machine was. It is saved first,
    // and the question answered with OK unless the test answers it itself.
    DispoEd* OpenEditorFromMenu()
    {
        SaveWhatTheLoadAskedFor();
        if (theOrgan != nullptr && wxFileExists(theOrgan->SettingsPath) &&
            prompt.checkedScript.empty())
            prompt.AnswerChecked({{wxOK, false}});
        Command(OrgCmd::DispositionEditor);
        PumpEventsUntil([] { return OpenEditor() != nullptr; });
        return OpenEditor();
    }
    bool NoEditorLeft()
    {
        return PumpEventsUntil([] { return EditorWindows() == 0 && OpenEditor() == nullptr; },
                               5000);
    }
    // An editor over the loaded organ with an edit waiting for its auto-save.
    wxWeakRef<DispoEd> EditorWithAPendingEdit()
    {
        SaveWhatTheLoadAskedFor();
        wxWeakRef<DispoEd> editor = OpenEditorFromMenu();
        if (editor.get() != nullptr) {
            theOrgan->ChurchName = "Edited church";
            editor->RestartAutoSaveTimer();
        }
        return editor;
    }
    // Picks "&New..." from the tools menu of `old`, then waits until `old`
    // is gone and a new editor is open over an organ that `loaded` accepts.
    ::testing::AssertionResult NewFromToolsMenu(wxWeakRef<DispoEd>& old,
                                                const std::function<bool()>& loaded)
    {
        PopupMenuPick pick("&New...");
        wxCommandEvent press(wxEVT_BUTTON, DispoEd::ID_Tools);
        press.SetEventObject(old->toolsButton);
        old->toolsButton->ProcessWindowEvent(press);
        if (PumpEventsUntil(
                [&] {
                    return old.get() == nullptr && OpenEditor() != nullptr &&
                           theOrgan != nullptr && loaded();
                },
                10000))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "menu opened: " << pick.Opened() << ", picked: " << pick.Picked();
    }
};

// The lines of the new-disposition template, each ending in CR LF.
const char* const TemplateLines[] = {
    "[Main]",     "ChurchName=Pelmora", "ChurchAdr=Szeged", "NMan=1",        "Ped=N",
    "W=SMALL",    "H=SMALL",            "CtrlFont=Arial",   "KbdFont=Arial", "LblFont=Arial",
    "KbdColor=BLACK", "DSCols=2",       "DSRows=1",         "Amp=100",       "",
    "[Man1]",     "Name=I",             "Show=Y",           "LogKey=49",     "AccKey=49",
    "Key0=1",     "Note0=36",           "MidiIn=2",         "",              "[Wnd1]",
    "NEnc=0",     "NTrm=0",
};

std::string TemplateText()
{
    std::string text;
    for (const char* line : TemplateLines)
        text += std::string(line) + "\r\n";
    return text;
}

TEST_F(DispoEdFrameGui, NewFromTheToolsMenuOpensTheTemplateInAFreshEditor)
{
    PELMORA_REQUIRE_GUI();
    ASSERT_TRUE(loaded);
    // An edit of the loaded organ waits for its auto-save.
    wxWeakRef<DispoEd> old = EditorWithAPendingEdit();
    ASSERT_NE(old.get(), nullptr);

    // An existing disposition of that name and its user file are replaced.
    std::filesystem::create_directories(dir.File("new"));
    const wxString target = wxString::FromUTF8(dir.File("new/N.disp"));
    const wxString userFile = MakeUserFilePath(target);
    dir.Write("new/N.disp", "[Main]\r\nChurchName=Old\r\n");
    wxFileName::Mkdir(wxFileName(userFile).GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    ASSERT_TRUE(wxFFile(userFile, "w").Write("[Old settings]\n"));
    prompt.ChooseFiles({target});
    const size_t asked = prompt.asked.size();

    ASSERT_TRUE(NewFromToolsMenu(old, [&] { return theOrgan->DispositionPath == target; }));
    ASSERT_EQ(prompt.choosers.size(), 1u);
    EXPECT_EQ(prompt.choosers[0].title, "Give a name for the new disposition!");
    EXPECT_EQ(prompt.choosers[0].wildcard, "Disposition files (*.disp)|*.disp");
    EXPECT_EQ(prompt.choosers[0].folder, wxFileName(demoPath).GetPath());

    EXPECT_EQ(TempDir::Read(dir.File("new/N.disp")), TemplateText());
    EXPECT_FALSE(wxFileExists(target + ".new"));
    // Loaded by the program's own parser, with an editor that asked nothing.
    EXPECT_EQ(theOrgan->ChurchName, "Pelmora");
    EXPECT_EQ(theOrgan->Manuals[1].name, "I");
    EXPECT_EQ(theOrgan->FirstManual, 1);
    EXPECT_EQ(theOrgan->LastManual, 1);
    EXPECT_EQ(prompt.asked.size(), asked);
    EXPECT_TRUE(OpenEditor()->FindTreeItem(Manual, 0, 1).IsOk());
    EXPECT_EQ(EditorWindows(), 1);
    // The old organ's edit reached its file; no old settings reach the new one.
    wxString demo;
    ASSERT_TRUE(wxFFile(demoPath).ReadAll(&demo));
    EXPECT_TRUE(demo.Contains("Edited church"));
    wxString settingsText;
    if (wxFileExists(userFile))
        wxFFile(userFile).ReadAll(&settingsText);
    EXPECT_FALSE(settingsText.Contains("Old settings"));
    ASSERT_TRUE(frame->CloseOrgan());
    EXPECT_TRUE(NoEditorLeft());
}

TEST_F(DispoEdFrameGui, AnAddedPanelIsListedInTheFramesPanelsMenu)
{
    PELMORA_REQUIRE_GUI();
    ASSERT_TRUE(loaded);
    DispoEd* editor = OpenEditorFromMenu();
    ASSERT_NE(editor, nullptr);
    SetAddPanelDialog([](wxWindow*) { return std::optional<wxString>("Echo panel"); });
    editor->tree->SelectItem(editor->FindTreeItem(Panels, 0, 0));
    wxCommandEvent press(wxEVT_BUTTON, DispoEd::ID_Add);
    press.SetEventObject(editor->addButton);
    editor->addButton->ProcessWindowEvent(press);
    SetAddPanelDialog(nullptr);
    auto labels = [this] {
        std::vector<wxString> texts;
        for (const wxMenuItem* item : frame->GetMainMenu().GetPanelsMenu()->GetMenuItems())
            texts.push_back(item->GetItemLabelText());
        return texts;
    };
    EXPECT_EQ(labels(), std::vector<wxString>{"Echo panel"});

    // Deleting it takes it out of the menu again.
    ExFrame* added = PanelWindows(*theOrgan).Frames.back();
    editor->tree->SelectItem(editor->FindTreeItemByObject(added, -1, -1));
    prompt.Answer({wxYES});
    wxCommandEvent remove(wxEVT_BUTTON, DispoEd::ID_Delete);
    remove.SetEventObject(editor->deleteButton);
    editor->deleteButton->ProcessWindowEvent(remove);
    EXPECT_TRUE(labels().empty());
    EXPECT_EQ(PanelWindows(*theOrgan).Count(), 0);
}

TEST_F(DispoEdFrameGui, OneEditorOpensOverTheOrganAndGoesWithIt)
{
    PELMORA_REQUIRE_GUI();
    ASSERT_TRUE(loaded);
    DispoEd* editor = OpenEditorFromMenu();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->IsShown());
    EXPECT_FALSE(editor->IsModal());
    EXPECT_EQ(editor->GetTitle(), "Disposition Editor");
    EXPECT_EQ(editor->GetSize().y, DispoEd::DefaultHeight);
    EXPECT_TRUE(editor->HasFlag(wxRESIZE_BORDER));
    EXPECT_EQ(editor->GetParent(), frame);
    EXPECT_TRUE(editor->FindTreeItem(Manual, 0, 1).IsOk());

    Command(OrgCmd::DispositionEditor);
    EXPECT_EQ(OpenEditor(), editor);
    EXPECT_EQ(EditorWindows(), 1);

    // The main menu works while the editor is open.
    PelmorPanel* panel = GetMainPanel();
    const bool shown = panel->DivisionalsShown;
    Command(OrgCmd::ShowDivisionals);
    EXPECT_NE(panel->DivisionalsShown, shown);

    // The volume meter's button keeps the organ's volume row current.
    editor->tree->SelectItem(editor->FindTreeItem(Organ, 0, 0));
    ASSERT_EQ(editor->volumeRow, 8);
    OrgMeter* meter = FrameMeters().volume;
    ASSERT_NE(meter, nullptr);
    const wxPoint upper = meter->ClientToScreen(wxPoint(5, 5));
    SetOrgMousePositionSource([upper] { return upper; });
    const int volume = theOrgan->VolumeAdjust;
    meter->LeftDown(5, 5);
    meter->LeftUp();
    EXPECT_EQ(theOrgan->VolumeAdjust, volume + 1);
    EXPECT_EQ(editor->list->GetItemText(8, 1), wxString::Format("%d", volume + 1));
    // On a stop no row shows the volume: none changes.
    editor->tree->SelectItem(editor->FindTreeItem(Stop, 1, 0));
    EXPECT_EQ(editor->volumeRow, -1);
    auto values = [editor] {
        std::vector<wxString> texts;
        for (long i = 0; i < editor->list->GetItemCount(); ++i)
            texts.push_back(editor->list->GetItemText(i, 1));
        return texts;
    };
    const std::vector<wxString> before = values();
    meter->LeftDown(5, 5);
    meter->LeftUp();
    EXPECT_EQ(values(), before);
    // A settings save while the editor is open writes every row anew.
    OrgStop& stop = *theOrgan->Manuals[1].stops[0];
    stop.StopVolume = 123;
    frame->SaveOrganSettings();
    EXPECT_EQ(editor->list->GetItemText(16, 0), "Relative volume");
    EXPECT_EQ(editor->list->GetItemText(16, 1), "123");
    EXPECT_TRUE(editor->autoSaveTimer.IsRunning());

    // Closing the organ writes the pending save and closes the editor.
    int saves = 0;
    EditorTables().autoSave = [&saves](DispoEd&) { ++saves; };
    editor->RestartAutoSaveTimer();
    ASSERT_TRUE(frame->CloseOrgan());
    // Once for the edit; the frame's pending settings save, which the menu
    // command above started, is handed to the editor and written with it.
    EXPECT_GE(saves, 1);
    EXPECT_TRUE(NoEditorLeft());

    // Without an organ the editor opens on an empty tree.
    ASSERT_NE(OpenEditorFromMenu(), nullptr);
    EXPECT_FALSE(OpenEditor()->tree->GetRootItem().IsOk());
    OpenEditor()->Close();
    EXPECT_TRUE(NoEditorLeft());

    // An editor the saving side declines goes again at once.
    int asked = 0;
    EditorTables().prepareDisposition = [&asked](DispoEd&) {
        ++asked;
        return false;
    };
    Command(OrgCmd::DispositionEditor);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(NoEditorLeft());
}

// The organist's first edit of the demo, whose user settings are folded in
// at the opening question; each save keeps the file before it as a backup.
TEST_F(DispoEdFrameGui, TheFirstEditIsSavedBesideTheDemoWithItsBackup)
{
    PELMORA_REQUIRE_GUI();
    ASSERT_TRUE(loaded);
    // The user file is read below as the backup must keep it: the save the
    // load asked for comes first.
    SaveWhatTheLoadAskedFor();
    namespace fs = std::filesystem;
    const std::string userFile = theOrgan->SettingsPath.utf8_string();
    const std::string disposition = theOrgan->DispositionPath.utf8_string();
    const std::string folder = fs::path(disposition).parent_path().string();
    // The settings a session leaves behind (the run command writes some too).
    if (!fs::exists(userFile)) {
        fs::create_directories(fs::path(userFile).parent_path());
        std::ofstream(userFile) << "[Demo]\nVolume=3\n";
    }
    const std::string settings = TempDir::Read(userFile);
    const std::string original = TempDir::Read(disposition);

    prompt.AnswerChecked({{wxOK, false}});
    DispoEd* editor = OpenEditorFromMenu();
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0].message,
              "The USER file will now be integrated into the DISP file.\nOk to continue?");
    SaveDispThread::Join();
    wxTheApp->ProcessPendingEvents();
    EXPECT_FALSE(fs::exists(userFile));
    EXPECT_EQ(TempDir::Read(fs::path(userFile).replace_extension("user.bak").string()), settings);
    const std::string folded = TempDir::Read(disposition);
    EXPECT_NE(folded, original);
    // The fold writes over the disposition as every save does: after
    // keeping it as the newest backup.
    const std::string backup = folder + "/backup/" + fs::path(disposition).stem().string();
    editor->backups.Join();
    EXPECT_EQ(TempDir::Read(backup + ".000.disp"), original);

    // "Displayed?" of the Great's first stop, then the save 5 seconds on.
    OrgStop& stop = *theOrgan->Manuals[1].stops[0];
    const bool shown = stop.displayed;
    editor->tree->SelectItem(editor->FindTreeItem(Stop, 1, 0));
    editor_test::ActivateEditorRow(*editor, "Displayed?");
    EXPECT_EQ(stop.displayed, !shown);
    editor_test::FireAutoSaveTimer(*editor);
    EXPECT_EQ(TempDir::Read(backup + ".000.disp"), folded);
    EXPECT_EQ(TempDir::Read(backup + ".001.disp"), original);

    // An edit just before the organ closes is saved at once, and nothing after.
    const std::string saved = TempDir::Read(disposition);
    editor_test::ActivateEditorRow(*editor, "Displayed?");
    ASSERT_TRUE(frame->CloseOrgan());
    SaveDispThread::Join();
    wxTheApp->ProcessPendingEvents();
    EXPECT_TRUE(NoEditorLeft());
    EXPECT_EQ(TempDir::Read(backup + ".002.disp"), original);
    EXPECT_EQ(TempDir::Read(backup + ".001.disp"), folded);
    EXPECT_EQ(TempDir::Read(backup + ".000.disp"), saved);
    EXPECT_NE(TempDir::Read(disposition), saved);
    EXPECT_FALSE(fs::exists(backup + ".003.disp"));
    EXPECT_EQ(prompt.asked.size(), 1u);

    // The first edit's file (now the newest backup), read as the program
    // reads a disposition at its start.
    {
        const std::string path = folder + "/First.disp";
        fs::copy_file(backup + ".000.disp", path);
        const SavedDisposition reread = ReadSavedDisposition(wxString::FromUTF8(path));
        ASSERT_TRUE(reread.organ) << reread.error.utf8_str();
        OrgFile& parsed = *reread.organ;
        ASSERT_FALSE(parsed.Manuals[1].stops.empty());
        EXPECT_EQ(parsed.Manuals[1].stops[0]->displayed, !shown);
    }
}

// The tuning system the organist chose lives in the user file; folding that
// file into the disposition keeps it: in the disposition, in the model (the
// menu's tick), in the next settings save and in the next load.
TEST_F(DispoEdFrameGui, TheChosenTuningSystemSurvivesTheFoldIntoTheDisposition)
{
    PELMORA_REQUIRE_GUI();
    ASSERT_TRUE(loaded);
    SaveWhatTheLoadAskedFor();
    Command(OrgCmd::TuningFirst);
    ASSERT_EQ(theOrgan->TuneSystem, 1);
    SaveWhatTheLoadAskedFor();
    const std::string userFile = theOrgan->SettingsPath.utf8_string();
    // The key in either of its forms.
    const auto holds = [](const std::string& text, int system) {
        return std::regex_search(
            text, std::regex("TuneSys(tem)?=" + std::to_string(system) + "(\r|\n|$)"));
    };
    ASSERT_TRUE(holds(TempDir::Read(userFile), 1));

    prompt.AnswerChecked({{wxOK, false}});
    DispoEd* editor = OpenEditorFromMenu();
    ASSERT_NE(editor, nullptr);
    SaveDispThread::Join();
    wxTheApp->ProcessPendingEvents();
    ASSERT_FALSE(wxFileExists(theOrgan->SettingsPath)) << "folded";
    EXPECT_EQ(theOrgan->TuneSystem, 1);
    const auto ticked = [this] {
        wxMenuItem* item = frame->GetMenuBar()->FindItem(OrgCmd::TuningFirst);
        frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
        return item != nullptr && item->IsChecked();
    };
    EXPECT_TRUE(ticked());
    const std::string folded = TempDir::Read(demoPath.utf8_string());
    editor->Close();
    EXPECT_TRUE(NoEditorLeft());

    // The next settings save writes no other tuning system.
    frame->SetModified(true, true);
    EXPECT_FALSE(wxFileExists(wxString::FromUTF8(userFile)) &&
                 holds(TempDir::Read(userFile), 0));
    EXPECT_EQ(theOrgan->TuneSystem, 1);
    ASSERT_TRUE(frame->LoadOrgan(demoPath, false));
    EXPECT_EQ(theOrgan->TuneSystem, 1);
    EXPECT_TRUE(ticked());
    ASSERT_TRUE(frame->CloseOrgan());

    // The folded disposition, read as the program reads one at its start.
    const std::string path = demoPath.utf8_string() + ".folded.disp";
    std::ofstream(path, std::ios::binary) << folded;
    const SavedDisposition reread = ReadSavedDisposition(wxString::FromUTF8(path));
    ASSERT_TRUE(reread.organ) << reread.error.utf8_str();
    OrgFile& parsed = *reread.organ;
    EXPECT_EQ(parsed.TuneSystem, 1) << "the disposition holds the choice";
}

// "&New..." over the loaded organ's own file: the organ closes before the new
// disposition is written, so neither its pending settings save nor its
// editor writes anything over the new disposition or its user file.
TEST_F(DispoEdFrameGui, NewOverTheLoadedOrgansOwnFileKeepsTheNewDisposition)
{
    PELMORA_REQUIRE_GUI();
    ASSERT_TRUE(loaded);
    // An edit in the old organ's editor waits for its auto-save, and a
    // settings change for the frame's save.
    wxWeakRef<DispoEd> old = EditorWithAPendingEdit();
    ASSERT_NE(old.get(), nullptr);
    frame->SetModified(true, false);
    ASSERT_TRUE(frame->IsSaveTimerRunning());
    const wxString userFile = MakeUserFilePath(demoPath);
    prompt.ChooseFiles({demoPath});
    const size_t asked = prompt.asked.size();

    ASSERT_TRUE(NewFromToolsMenu(old, [] { return theOrgan->ChurchName == "Pelmora"; }));
    SaveDispThread::Join();
    wxTheApp->ProcessPendingEvents();

    const std::string expected = TemplateText();
    EXPECT_EQ(TempDir::Read(demoPath.utf8_string()), expected);
    EXPECT_FALSE(wxFileExists(userFile)) << "no settings of the old organ for the new one";
    EXPECT_EQ(prompt.asked.size(), asked) << "nothing to fold, nothing failed";
    EXPECT_EQ(theOrgan->LastManual, 1);
    EXPECT_TRUE(theOrgan->Manuals[1].stops.empty());
    // Nothing of the old organ comes later either: the new organ's settings
    // saves and its closing write only what the new one holds.
    OpenEditor()->Close();
    EXPECT_TRUE(NoEditorLeft());
    frame->SetModified(true, true);
    EXPECT_EQ(TempDir::Read(demoPath.utf8_string()), expected);
    ASSERT_TRUE(frame->CloseOrgan());
    EXPECT_TRUE(NoEditorLeft());
    EXPECT_EQ(TempDir::Read(demoPath.utf8_string()), expected);
}

// The screen size stepped in its value dialog sizes the running program's
// window at each step, and Cancel gives the window its size of before.
TEST_F(DispoEdFrameGui, AScreenSizeStepSizesTheMainWindowAtOnce)
{
    PELMORA_REQUIRE_GUI();
    ASSERT_TRUE(loaded);
    EditorTables().prepareDisposition = [](DispoEd&) { return true; };
    DispoEd* editor = OpenEditorFromMenu();
    ASSERT_NE(editor, nullptr);
    PelmorPanel* panel = GetMainPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->ViewMode, 0) << "the window holds the whole console";
    editor->tree->SelectItem(editor->FindTreeItem(Organ, 0, 0));
    // The window's client area: the console and the toolbar's strip above it.
    const auto fits = [this](int width, int height) {
        return PumpEventsUntil(
            [&] {
                const wxSize client = frame->GetClientSize();
                return client.x == width && (client.y == height + 4 || client.y == height + 34);
            },
            5000);
    };
    const int width = theOrgan->DispScreenSizeHoriz, height = theOrgan->DispScreenSizeVert;
    ASSERT_TRUE(fits(width, height));
    const int preset = width == ScreenSizePreset(0, false) ? 1 : 0;
    const int newWidth = ScreenSizePreset(preset, false),
              newHeight = ScreenSizePreset(preset, true);
    ASSERT_FALSE(newWidth == width && newHeight == height);

    bool sized = false;
    EditorTables().modify[EditKind::ScreenSize] = [&](DispoEd&, DispoRowData&) {
        ValueDialogDouble dialog(
            {ScreenSizePresetOf(width, false), ScreenSizePresetOf(height, true)});
        dialog.Change({preset, preset});
        sized = fits(newWidth, newHeight);
        return false; // Cancel
    };
    editor_test::ActivateEditorRow(*editor, "Screen width");
    EXPECT_TRUE(sized) << "the window follows the step";
    EXPECT_EQ(theOrgan->DispScreenSizeHoriz, width) << "Cancel";
    EXPECT_TRUE(fits(width, height)) << "Cancel: the window as before";
}

// "&Envelope..." chosen as the organist chooses it: a click on the editor's
// "..." button and the entry of the menu it opens. The words set in the
// dialog are saved with the stops and read back by the program's own parser.
class DispoEdToolsInputGui : public DispoEdFrameGui {};

TEST_F(DispoEdToolsInputGui, TheEnvelopeEntryOfTheToolsMenuIsSavedWithTheStops)
{
    PELMORA_REQUIRE_GUI();
    ASSERT_TRUE(loaded);
    namespace fs = std::filesystem;
    // The demo's settings are folded in at the opening question.
    prompt.AnswerChecked({{wxOK, false}});
    DispoEd* editor = OpenEditorFromMenu();
    ASSERT_NE(editor, nullptr);
    SaveDispThread::Join();
    wxTheApp->ProcessPendingEvents();
    prompt.checkedScript.clear();
    editor->autoSaveTimer.Stop();
    // Bits 8..15 belong to no setting: they are kept.
    OrgStop& principal = *theOrgan->Manuals[1].stops[0];
    ASSERT_GE(principal.ADSR.size(), 2u);
    principal.ADSR[1] = 0x0000AB00u;

    bool allEnvelopes = false, done = false;
    PopupMenuPick pick("&Envelope...", [&] {
        QueueModalSteps(
            {[&] {
                 auto* dialog = dynamic_cast<ADSRDlg*>(OpenModalDialog());
                 ASSERT_NE(dialog, nullptr);
                 allEnvelopes =
                     static_cast<wxRadioButton*>(dialog->FindWindow(ADSRDlg::IdAll))->GetValue();
                 SendSpinDouble(dialog, ADSRDlg::IdRelease, 200);
             },
             [&] {
                 done = true;
                 SendButton(OpenModalDialog(), wxID_OK);
             }});
    });
    wxButton& tools = *editor->toolsButton;
    ASSERT_TRUE(ClickThroughDisplay(
        tools, wxPoint(tools.GetClientSize().x / 2, tools.GetClientSize().y / 2),
        [&] { return done; }))
        << "menu opened: " << pick.Opened();
    EXPECT_TRUE(pick.Picked());
    EXPECT_EQ(pick.Labels(),
              (std::vector<wxString>{"&New...", "&Intonation into dispo", "&Envelope..."}));
    EXPECT_TRUE(allEnvelopes) << "the dialog opens on every pipe";
    EXPECT_EQ(principal.ADSR[0], 0x00000014u);
    EXPECT_EQ(principal.ADSR[1], 0x0000AB14u);
    ASSERT_TRUE(editor->autoSaveTimer.IsRunning()) << "OK starts the auto-save";
    editor_test::FireAutoSaveTimer(*editor);

    // Every pipe's word in eight upper-case hexadecimal digits.
    const std::string path = theOrgan->DispositionPath.utf8_string();
    const std::string text = TempDir::Read(path);
    EXPECT_NE(text.find("=0000AB14"), std::string::npos);
    const std::regex word("^ADSR[0-9]+=(.*)$");
    int words = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::smatch m;
        if (!std::regex_match(line, m, word))
            continue;
        ++words;
        EXPECT_TRUE(std::regex_match(m[1].str(), std::regex("[0-9A-F]{8}"))) << line;
    }
    EXPECT_GT(words, 0);

    // The program's parser reads the same word back for every pipe.
    const SavedDisposition reread = ReadSavedDisposition(wxString::FromUTF8(path));
    ASSERT_TRUE(reread.organ) << reread.error.utf8_str();
    OrgFile& parsed = *reread.organ;
    int pipes = 0;
    for (int m = theOrgan->FirstManual; m <= theOrgan->LastManual; ++m) {
        const auto& stops = theOrgan->Manuals[m].stops;
        ASSERT_EQ(parsed.Manuals[m].stops.size(), stops.size()) << m;
        for (size_t s = 0; s < stops.size(); ++s) {
            SCOPED_TRACE(stops[s]->name.utf8_str());
            EXPECT_EQ(parsed.Manuals[m].stops[s]->ADSR, stops[s]->ADSR);
            pipes += static_cast<int>(stops[s]->ADSR.size());
        }
    }
    EXPECT_GT(pipes, 0);
    EXPECT_EQ(parsed.Manuals[1].stops[0]->ADSR[1], 0x0000AB14u);
}

// The demo organ with a plain bitmap panel whose two objects work the
// Great's Principal and the Swell's Gedackt, and the editor open over it.
class DispoEdConsoleInputGui : public DemoFrameTest {
protected:
    void BeforeFrame() override
    {
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxImage::AddHandler(new wxPNGHandler);
        const wxString folder = wxString::FromUTF8(dir.File("demo/panel/"));
        ex_test::PanelFiles::WritePicture(folder + "bg.png", 600, 400, *wxBLUE);
        ex_test::PanelFiles::WritePicture(folder + "off.png", 40, 40, *wxLIGHT_GREY);
        ex_test::PanelFiles::WritePicture(folder + "on.png", 40, 40, *wxRED);
        OrgIniFile disp;
        ASSERT_TRUE(disp.Load(demoPath));
        disp.SetValue("Main", "NPanels", "1");
        const char* const keys[][2] = {
            {"Name", "Demo panel"},
            {"BgFile", "panel/bg.png"},
            {"NObj", "2"},
            {"Obj1File1", "panel/off.png"},
            {"Obj1File2", "panel/on.png"},
            {"Obj1X1", "100"},
            {"Obj1Y1", "100"},
            {"Obj1X2", "100"},
            {"Obj1Y2", "100"},
            {"Ctrl1", "S3"},
            {"Obj2File1", "panel/off.png"},
            {"Obj2File2", "panel/on.png"},
            {"Obj2X1", "200"},
            {"Obj2Y1", "100"},
            {"Obj2X2", "200"},
            {"Obj2Y2", "100"},
            {"Ctrl2", "S6"},
            {"X", "40"},
            {"Y", "30"},
            {"W", "600"},
            {"Show", "Y"},
        };
        for (const auto& kv : keys)
            disp.SetValue("Panel1", kv[0], kv[1]);
        ASSERT_TRUE(disp.Save(demoPath));
    }
    void SetUp() override
    {
        DemoFrameTest::SetUp();
        PELMORA_REQUIRE_GUI();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(loaded);
        // Until the rows are built, a stand-in marks the stop current as
        // its name row will.
        EditorTables().fill[Stop] = [](DispoEd& ed, const DispoItemData& data) {
            ed.currentObject = data.object;
        };
        EditorTables().autoSave = [this](DispoEd&) { ++saves; };
        wxCommandEvent event(wxEVT_MENU, OrgCmd::DispositionEditor);
        frame->ProcessWindowEvent(event);
        editor = OpenEditor();
        ASSERT_NE(editor, nullptr);
        console = GetMainPanel();
        ASSERT_NE(console, nullptr);
    }

    void Mouse(wxEventType type, wxPoint p, bool leftHeld = false)
    {
        wxMouseEvent event(type);
        event.m_x = p.x + console->ConsoleOrigin.x;
        event.m_y = p.y + console->ConsoleOrigin.y;
        event.m_leftDown = leftHeld;
        event.SetEventObject(console);
        console->ProcessWindowEvent(event);
    }
    void Key(int code)
    {
        wxKeyEvent event(wxEVT_CHAR_HOOK);
        event.m_keyCode = code;
        event.SetEventObject(console);
        console->ProcessWindowEvent(event);
    }
    static wxPoint Centre(const OrgDispControl& c)
    {
        const OrgRect16 r = c.GetRect();
        return wxPoint(r.x + r.width / 2, r.y + r.height / 2);
    }
    const DispoItemData* Selected() const { return editor->SelectedItemData(); }

    DispoEd* editor = nullptr;
    PelmorPanel* console = nullptr;
    int saves = 0;
};

TEST_F(DispoEdConsoleInputGui, ClicksSelectWhatTheyHitAndADragMovesTheSelectedDrawstop)
{
    PELMORA_REQUIRE_GUI();
    OrgStop& stop = *theOrgan->Manuals[1].stops[0];
    ASSERT_TRUE(stop.IsVisible());
    Mouse(wxEVT_LEFT_DOWN, Centre(stop));
    Mouse(wxEVT_LEFT_UP, Centre(stop));
    ASSERT_NE(Selected(), nullptr);
    EXPECT_EQ(Selected()->type, Stop);
    EXPECT_EQ(Selected()->object, &stop);
    EXPECT_EQ(editor->tree->GetItemText(editor->tree->GetItemParent(editor->tree->GetSelection())),
              "stops");
    EXPECT_EQ(editor->SelectedControl(), &stop);

    // Bare console: nothing changes.
    Mouse(wxEVT_LEFT_DOWN, wxPoint(1, 1));
    Mouse(wxEVT_LEFT_UP, wxPoint(1, 1));
    EXPECT_EQ(Selected()->object, &stop);

    // The panel's first object: that object's item, not the folder before it.
    ExFrame* panelFrame = PanelWindows(*theOrgan).Frames[0];
    ASSERT_TRUE(PumpEventsUntil([&] { return panelFrame->panel->GetClientSize().x > 0; }, 5000));
    for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
        wxMouseEvent event(type);
        const wxRect r = panelFrame->panel->LogicalToWindow(wxRect(110, 110, 1, 1));
        event.m_x = r.x;
        event.m_y = r.y;
        event.m_leftDown = type == wxEVT_LEFT_DOWN;
        event.SetEventObject(panelFrame->panel);
        panelFrame->panel->GetEventHandler()->ProcessEvent(event);
    }
    ASSERT_NE(Selected(), nullptr);
    EXPECT_EQ(Selected()->type, PanelControl);
    EXPECT_EQ(Selected()->index, 0);
    EXPECT_EQ(Selected()->object, panelFrame);

    // Dragging the selected drawstop: the console's editing mode moves it.
    const wxPoint p = Centre(stop);
    Mouse(wxEVT_LEFT_DOWN, p);
    Mouse(wxEVT_LEFT_UP, p);
    ASSERT_EQ(editor->SelectedControl(), &stop);
    const int row = stop.row;
    const int column = stop.column;
    const int width = stop.GetRect().width;

    // Escape during the drag puts it back.
    Mouse(wxEVT_LEFT_DOWN, p);
    Mouse(wxEVT_MOTION, p + wxPoint(width, 0), true);
    EXPECT_FALSE(editor->IsShown());
    Key(WXK_ESCAPE);
    Mouse(wxEVT_LEFT_UP, p + wxPoint(width, 0));
    EXPECT_EQ(stop.row, row);
    EXPECT_EQ(stop.column, column);
    EXPECT_TRUE(editor->IsShown());
    EXPECT_FALSE(editor->autoSaveTimer.IsRunning());

    // One column on lies the next stop: the editor asks, and No puts the
    // drawstop back without a change to save.
    const size_t asked = prompt.asked.size();
    prompt.Answer({wxNO});
    Mouse(wxEVT_LEFT_DOWN, p);
    Mouse(wxEVT_MOTION, p + wxPoint(width, 0), true);
    Mouse(wxEVT_LEFT_UP, p + wxPoint(width, 0));
    ASSERT_EQ(prompt.asked.size(), asked + 1);
    EXPECT_TRUE(prompt.asked.back().message.StartsWith("Warning! Same position as this:\n"));
    EXPECT_TRUE(prompt.asked.back().message.EndsWith("\nContinue?"));
    EXPECT_EQ(prompt.asked.back().caption, "Conflicting positions");
    EXPECT_EQ(stop.row, row);
    EXPECT_EQ(stop.column, column);
    EXPECT_TRUE(editor->IsShown());
    EXPECT_FALSE(editor->autoSaveTimer.IsRunning());

    // Yes: moved, shown again, the save timer runs.
    prompt.Answer({wxYES});
    Mouse(wxEVT_LEFT_DOWN, p);
    Mouse(wxEVT_MOTION, p + wxPoint(width, 0), true);
    EXPECT_FALSE(editor->IsShown());
    Mouse(wxEVT_LEFT_UP, p + wxPoint(width, 0));
    EXPECT_TRUE(editor->IsShown());
    EXPECT_EQ(stop.row, row);
    EXPECT_NE(stop.column, column);
    EXPECT_TRUE(editor->autoSaveTimer.IsRunning());
    EXPECT_EQ(editor->autoSaveTimer.GetInterval(), DispoEd::AutoSaveDelayMs);
    EXPECT_TRUE(editor->autoSaveTimer.IsOneShot());
    EXPECT_EQ(prompt.asked.size(), asked + 2);

    // With the editor closed nothing checks the cell.
    editor->Destroy();
    PumpEventsUntil([] { return OpenEditor() == nullptr; }, 5000);
    stop.column = static_cast<int16_t>(column);
    EXPECT_FALSE(stop.CheckPositionConflict(false));
    EXPECT_EQ(prompt.asked.size(), asked + 2);
}

} // namespace

// ---- The skin panel as the main view ----

namespace {
using namespace editor_test;

TEST_F(EditorGui, TheFrameComesBackWhileTheEditorIsOpen)
{
    // The fixture's editor opened before the skin panel was shown.
    Close();
    panel->Show();
    frameLink.shownPanels.clear();
    Open();
    // The shown skin panel's index: the frame keeps the main view while an
    // editor is open, and gives it back to the panel when it closes.
    EXPECT_EQ(frameLink.shownPanels, (std::vector<int>{0}));
    Close();
    EXPECT_EQ(frameLink.shownPanels, (std::vector<int>{0, 0}));
    panel->Hide();
}

} // namespace
