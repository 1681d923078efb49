// A panel object's "Control" row in the editor: the controller selection
// opens over the editor, and the link, the caption and the panel's picture
// follow the choice; rows that name no object of a panel open nothing.
#include "editor_dialogs/PanelControlPrompt.h"

#include "app/DemoFrameFixture.h"
#include "app/OrgWiring.h"
#include "console/ExTestSupport.h"
#include "console/PelmorPanel.h"
#include "editor/EditorTestSupport.h"
#include "editor_dialogs/ExCtrlDlg.h"
#include "files/DispoEdLink.h"
#include "foundation/OrgCommandIds.h"
#include "foundation/OrgIniFile.h"
#include "model/OrgStop.h"
#include "support/ModalSteps.h"
#include "support/ModalWait.h"

#include <wx/dcmemory.h>

#include <filesystem>
#include <functional>
#include <vector>

namespace {

using namespace DispoItem;
using ex_test::PanelFiles;

// The fixture organ with a plain panel first in the list: object 0 without a
// caption (an off picture in grey and an on picture in green), object 1 with
// the caption "Kept" and three pictures, the last of them missing on disk.
// Captions render as white 6 x 4 blocks, so where they are shows in pixels.
class PanelControlPromptGui : public editor_test::EditorGui {
protected:
    void SetUp() override
    {
        PELMORA_REQUIRE_GUI();
        AddStandardTablesInstaller(InstallPanelControlPrompt);
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxImage::AddHandler(new wxPNGHandler);
        organ->DispositionPath = wxString::FromUTF8(dir.File("Test.disp"));
        SetExCaptionRenderer([this](OrgFont&, const wxString& text, const int16_t*) {
            captions.push_back(text);
            wxImage block(6, 4);
            block.SetRGB(wxRect(0, 0, 6, 4), 255, 255, 255);
            block.InitAlpha();
            return wxBitmap(block, 32);
        });
        for (const auto& [name, colour] :
             {std::pair{"off.png", *wxLIGHT_GREY}, {"on.png", *wxGREEN}, {"other.png", *wxBLUE}})
            PanelFiles::WritePicture(wxString::FromUTF8(dir.File(name)), 40, 40, colour);
        celeste = &organ.AddStop(2, "Voix\nc\xc3\xa9leste");
        celeste->name = wxString::FromUTF8("Voix\nc\xc3\xa9leste");

        plain = new ExFrame;
        plain->name = "Plain";
        auto& objects = plain->panel->objects;
        objects.resize(2);
        objects[0].SetCount(2);
        objects[0].fileNames = {"off.png", "on.png"};
        objects[0].positions = {{20, 20}, {20, 20}};
        objects[1].SetCount(3);
        objects[1].caption = "Kept";
        objects[1].fileNames = {"other.png", "other.png", "missing.png"};
        objects[1].positions = {{100, 20}, {150, 20}, {200, 20}};
        plain->panel->background = ex_test::Block(800, 600, *wxBLACK);
        plain->panel->ApplyBackgroundSize();
        PanelWindows(*organ).Add(plain);
        plain->panel->LoadBitmaps(nullptr, 0, 0);
        plain->Show();
        EditorGui::SetUp();
    }
    void TearDown() override
    {
        EditorGui::TearDown();
        SetExCaptionRenderer(nullptr);
    }

    tExControl& Object(int i) { return plain->panel->objects[static_cast<size_t>(i)]; }

    // "Control" of object `i` activated; `steps` run in the dialog. Answers
    // whether the editor took it as a confirmed change (its auto-save armed).
    bool Link(int i, std::vector<std::function<void(wxDialog&)>> steps)
    {
        Select(PanelControl, -1, i);
        editor->autoSaveTimer.Stop();
        std::vector<std::function<void()>> queued;
        for (auto& step : steps)
            queued.push_back([step] { step(*OpenModalDialog()); });
        QueueModalSteps(std::move(queued));
        ActivateRow("Control");
        return editor->autoSaveTimer.IsRunning();
    }

    // The value the editor's list shows for the selected item's "Control".
    wxString ControlRow() const
    {
        const long row = editor->list->FindItem(-1, "Control");
        return row >= 0 ? editor->list->GetItemText(row, 1) : wxString("(no row)");
    }

    // The panel window as its next paint shows it, at logical point (x, y).
    wxString Shown(int x, int y)
    {
        ExPanel* p = plain->panel;
        const wxSize size = p->GetSize();
        wxBitmap target(size);
        {
            wxMemoryDC dc(target);
            p->PaintTo(dc, wxRegion(wxRect(size)));
        }
        const wxImage image = target.ConvertToImage();
        const wxRect at = p->LogicalToWindow(wxRect(x, y, 1, 1));
        return wxColour(image.GetRed(at.x, at.y), image.GetGreen(at.x, at.y),
                        image.GetBlue(at.x, at.y))
            .GetAsString(wxC2S_HTML_SYNTAX);
    }
    static wxString Html(const wxColour& colour) { return colour.GetAsString(wxC2S_HTML_SYNTAX); }

    static wxString Centre(const wxBitmap& bitmap)
    {
        const wxImage image = bitmap.ConvertToImage();
        const int x = image.GetWidth() / 2;
        const int y = image.GetHeight() / 2;
        return Html(wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)));
    }

    TempDir dir;
    ExFrame* plain = nullptr;
    OrgStop* celeste = nullptr;
    std::vector<wxString> captions;
};

std::function<void(wxDialog&)> Pick(int type, int manual, int entry)
{
    return [=](wxDialog& d) {
        SendRadioBox(&d, ExCtrlDlg::ID_Type, type);
        if (manual >= 0)
            SendChoice(&d, ExCtrlDlg::ID_Manual, manual);
        if (entry >= 0)
            SendChoice(&d, ExCtrlDlg::ID_Control, entry);
    };
}
std::function<void(wxDialog&)> Button(int button)
{
    return [button](wxDialog& d) { SendButton(&d, button); };
}

TEST_F(PanelControlPromptGui, AnObjectWithoutCaptionTakesTheControlsFullNameAndShowsItsState)
{
    tExControl& object = Object(0);
    ASSERT_EQ(Shown(22, 22), Html(*wxLIGHT_GREY));
    celeste->SetState(true); // drawn
    captions.clear();
    EXPECT_TRUE(Link(0, {Pick(ExCtrlDlg::Stop, 2, 1), Button(wxID_OK)}));
    EXPECT_EQ(object.control, celeste);
    const wxString full = wxString::FromUTF8("Voix\nc\xc3\xa9leste");
    EXPECT_EQ(object.caption, full);
    EXPECT_EQ(ControlRow(), wxString::FromUTF8("Voix c\xc3\xa9leste"));
    // The line break stays in what is drawn, into both pictures.
    ASSERT_GE(captions.size(), 2u);
    for (const wxString& text : captions)
        EXPECT_EQ(text, full);
    for (const wxBitmap& bitmap : object.bitmaps)
        EXPECT_EQ(Centre(bitmap), Html(*wxWHITE));
    // The drawn stop shows at once: the on picture, with its caption.
    EXPECT_EQ(Shown(22, 22), Html(*wxGREEN));
    EXPECT_EQ(Shown(40, 40), Html(*wxWHITE));

    // One picture missing on disk: the others still get the name.
    tExControl& three = Object(1);
    three.caption.clear();
    three.UpdateBitmaps();
    EXPECT_TRUE(Link(1, {Pick(ExCtrlDlg::Stop, 2, 1), Button(wxID_OK)}));
    EXPECT_EQ(three.caption, full);
    for (int j : {0, 1}) {
        ASSERT_TRUE(three.bitmaps[j].IsOk()) << j;
        EXPECT_EQ(Centre(three.bitmaps[j]), Html(*wxWHITE)) << j;
    }
}

TEST_F(PanelControlPromptGui, ACaptionStaysClearRemovesTheLinkAndCancelChangesNothing)
{
    OrgStop& principal = *organ->Manuals[1].stops[0];
    struct Case {
        const char* name;
        int object;
        std::vector<std::function<void(wxDialog&)>> steps;
        bool confirmed;
        OrgControl* control;
        wxString caption;
    };
    const Case cases[] = {
        {"a captioned object linked", 1, {Pick(ExCtrlDlg::Stop, 1, 0), Button(wxID_OK)}, true,
         &principal, "Kept"},
        {"Clear on a linked object", 1, {Button(ExCtrlDlg::ID_Clear)}, true, nullptr, "Kept"},
        {"Clear on an object without a link", 0, {Button(ExCtrlDlg::ID_Clear)}, true, nullptr, ""},
        {"Cancel after choosing", 0, {Pick(ExCtrlDlg::Stop, 1, 0), Button(wxID_CANCEL)}, false,
         nullptr, ""},
        {"OK on an empty list", 0, {Pick(ExCtrlDlg::FixGeneral, -1, -1), Button(wxID_OK)}, false,
         nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        captions.clear();
        EXPECT_EQ(Link(c.object, c.steps), c.confirmed);
        EXPECT_EQ(Object(c.object).control, c.control);
        EXPECT_EQ(Object(c.object).caption, c.caption);
        EXPECT_EQ(ControlRow(), c.control != nullptr ? c.control->GetPlainName()
                                                     : wxString("Select control!"));
    }
    // No caption was drawn anew for a new name.
    for (const wxString& text : captions)
        EXPECT_EQ(text, "Kept");
}

TEST_F(PanelControlPromptGui, RowsThatNameNoObjectOfAPanelOpenNothing)
{
    tExControl& object = Object(0);
    object.control = organ->Manuals[1].stops[1].get();
    DispoRowData linkRow;
    linkRow.editKind = EditKind::PanelControl;
    linkRow.field = &object.control;
    DispoRowData otherRow = linkRow;
    otherRow.field = &Object(1).control;
    struct Case {
        const char* name;
        DispoItemData item;
        DispoRowData* row;
        bool withOrgan;
    };
    const Case cases[] = {
        {"no organ", DispoItemData(PanelControl, 0, -1, plain), &linkRow, false},
        {"an item without a panel", DispoItemData(PanelControl, 0, -1, celeste), &linkRow, true},
        {"an object index past the list", DispoItemData(PanelControl, 2, -1, plain), &linkRow,
         true},
        {"a negative object index", DispoItemData(PanelControl, -1, -1, plain), &linkRow, true},
        {"a row of another object", DispoItemData(PanelControl, 0, -1, plain), &otherRow, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ModalWait wait([](wxDialog& d) { SendButton(&d, ExCtrlDlg::ID_Clear); });
        OrgFile* loaded = theOrgan;
        if (!c.withOrgan)
            theOrgan = nullptr;
        const bool changed = PromptPanelControl(*editor, *c.row, c.item);
        theOrgan = loaded;
        EXPECT_FALSE(changed);
        EXPECT_FALSE(wait.Ran());
        EXPECT_EQ(object.control, organ->Manuals[1].stops[1].get());
    }
}

} // namespace

// ---- In the running program ----

namespace {

using namespace DispoItem;
using ex_test::PanelFiles;

// The demo organ with a plain panel of one unlinked knob (a grey off and a
// red on picture at (100, 100)), loaded by the real frame with the program's
// own wiring.
class PanelControlFrameGui : public DemoFrameTest {
protected:
    void BeforeFrame() override
    {
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxImage::AddHandler(new wxPNGHandler);
        const wxString folder = wxString::FromUTF8(dir.File("demo/panel/"));
        PanelFiles::WritePicture(folder + "bg.png", 800, 600, *wxBLUE);
        PanelFiles::WritePicture(folder + "off.png", 40, 40, *wxLIGHT_GREY);
        PanelFiles::WritePicture(folder + "on.png", 40, 40, *wxRED);
        OrgIniFile disp;
        ASSERT_TRUE(disp.Load(demoPath));
        disp.SetValue("Main", "NPanels", "1");
        const char* const keys[][2] = {
            {"Name", "Knobs"},         {"BgFile", "panel/bg.png"},     {"NObj", "1"},
            {"Obj1File1", "panel/off.png"}, {"Obj1File2", "panel/on.png"},
            {"Obj1X1", "100"},         {"Obj1Y1", "100"},              {"Obj1X2", "100"},
            {"Obj1Y2", "100"},         {"Show", "Y"},
        };
        for (const auto& kv : keys)
            disp.SetValue("Panel1", kv[0], kv[1]);
        ASSERT_TRUE(disp.Save(demoPath));
    }

    ExFrame& Panel()
    {
        EXPECT_EQ(PanelWindows(*theOrgan).Count(), 1);
        return *PanelWindows(*theOrgan).Frames[0];
    }
    // The panel window as its next paint shows it, at logical point (x, y).
    wxString Shown(int x, int y)
    {
        ExPanel* p = Panel().panel;
        const wxSize size = p->GetSize();
        wxBitmap target(size);
        {
            wxMemoryDC dc(target);
            p->PaintTo(dc, wxRegion(wxRect(size)));
        }
        const wxImage image = target.ConvertToImage();
        const wxRect at = p->LogicalToWindow(wxRect(x, y, 1, 1));
        return wxColour(image.GetRed(at.x, at.y), image.GetGreen(at.x, at.y),
                        image.GetBlue(at.x, at.y))
            .GetAsString(wxC2S_HTML_SYNTAX);
    }
    // A click of the left button on `control` on the console.
    void ClickOnConsole(const OrgDispControl& control)
    {
        PelmorPanel* console = GetMainPanel();
        ASSERT_NE(console, nullptr);
        const OrgRect16 r = control.GetRect();
        for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
            wxMouseEvent event(type);
            event.m_x = r.x + r.width / 2 + console->ConsoleOrigin.x;
            event.m_y = r.y + r.height / 2 + console->ConsoleOrigin.y;
            event.m_leftDown = type == wxEVT_LEFT_DOWN;
            event.SetEventObject(console);
            console->ProcessWindowEvent(event);
        }
    }
};

TEST_F(PanelControlFrameGui, AKnobLinkedInTheEditorIsSavedAndLightsWithItsStopAfterALoad)
{
    PELMORA_REQUIRE_GUI();
    ASSERT_TRUE(loaded);
    WireProgram();
    prompt.AnswerChecked({{wxOK, false}});
    wxCommandEvent open(wxEVT_MENU, OrgCmd::DispositionEditor);
    frame->ProcessWindowEvent(open);
    auto* editor = dynamic_cast<DispoEd*>(GetDispoEdLink());
    ASSERT_NE(editor, nullptr);
    const int greatPosition = theOrgan->FirstManual == 0 ? 1 : 0;
    // The first Great stop that the main registration leaves in.
    const auto& greatStops = theOrgan->Manuals[1].stops;
    int index = 0;
    while (index < static_cast<int>(greatStops.size()) && greatStops[index]->IsOn())
        ++index;
    ASSERT_LT(index, static_cast<int>(greatStops.size()));
    OrgStop* stop = greatStops[index].get();
    const wxString stopName = stop->name;
    const wxString reference = theOrgan->GetControlRef(stop);
    ASSERT_FALSE(stop->IsOn());

    // The knob's "Control": that Great stop.
    editor->tree->SelectItem(editor->FindTreeItem(PanelControl, -1, 0));
    QueueModalSteps({[] { SendRadioBox(OpenModalDialog(), ExCtrlDlg::ID_Type, ExCtrlDlg::Stop); },
                     [=] { SendChoice(OpenModalDialog(), ExCtrlDlg::ID_Manual, greatPosition); },
                     [=] { SendChoice(OpenModalDialog(), ExCtrlDlg::ID_Control, index); },
                     [] { SendButton(OpenModalDialog(), wxID_OK); }});
    editor_test::ActivateEditorRow(*editor, "Control");
    tExControl& knob = Panel().panel->objects[0];
    EXPECT_EQ(knob.control, stop);
    EXPECT_EQ(knob.caption, stopName);
    // At once the knob follows its stop drawn and put back on the console.
    const wxString grey = wxLIGHT_GREY->GetAsString(wxC2S_HTML_SYNTAX);
    const wxString red = wxRED->GetAsString(wxC2S_HTML_SYNTAX);
    EXPECT_EQ(Shown(102, 102), grey);
    for (const int drawn : {1, 0}) {
        ClickOnConsole(*stop);
        EXPECT_TRUE(PumpEventsUntil([&] { return knob.state == drawn; }, 5000)) << drawn;
        EXPECT_EQ(Shown(102, 102), drawn == 1 ? red : grey);
    }

    // The save five seconds on holds the link and the caption.
    editor_test::FireAutoSaveTimer(*editor);
    {
        OrgIniFile saved;
        ASSERT_TRUE(saved.Load(demoPath));
        EXPECT_EQ(saved.GetValue("Panel1", "Ctrl1"), reference);
        EXPECT_EQ(saved.GetValue("Panel1", "Capt1"), stopName);
    }
    editor->Destroy();
    PumpEventsUntil([] { return GetDispoEdLink() == nullptr; }, 5000);

    // Loaded again: the knob lights when the stop is drawn on the console.
    ASSERT_TRUE(frame->CloseOrgan());
    ASSERT_TRUE(frame->LoadOrgan(demoPath, false));
    stop = theOrgan->Manuals[1].stops[index].get();
    ASSERT_EQ(Panel().panel->objects[0].control, stop);
    EXPECT_EQ(Shown(102, 102), grey);
    ClickOnConsole(*stop);
    EXPECT_TRUE(stop->IsOn());
    // The console hears of the change through its redraw notice.
    tExControl& loadedKnob = Panel().panel->objects[0];
    EXPECT_TRUE(PumpEventsUntil([&] { return loadedKnob.state == 1; }, 5000));
    EXPECT_EQ(Shown(102, 102), red);
}

} // namespace
