// The bitmap panel windows read from and written to the disposition, the skin
// files and the user settings, with real windows under a display.
#include "ExTestSupport.h"
#include "console/ExFrame.h"
#include "console/ExFrameList.h"
#include "console/ExPanelFiles.h"
#include "foundation/DispKeyTable.h"
#include "foundation/OrgIniFile.h"
#include "foundation/OrgIniValues.h"
#include "model/OrgStop.h"
#include "support/ScriptedPrompt.h"
#include "support/TestGui.h"

#include <gtest/gtest.h>
#include <wx/app.h>

#include <filesystem>
#include <fstream>

using ex_test::PanelFiles;

namespace {

// Each test reads and writes one in-memory ini file through values, over a PanelFiles root holding
// the worked console and one stop.
class ExFrameFilesGui : public ::testing::Test {
protected:
    void SetUp() override
    {
        PELMORA_REQUIRE_GUI();
        // DispKeyMode is global: 1 gives the key names Main and Show, 0 gives Organ and Displayed,
        // as the round-trip test shows, so TearDown sets it back to 0.
        DispKeyMode = 1;
        files = std::make_unique<PanelFiles>();
        files->organ.AddWorkedConsole(); // manuals 0..2
        OrgStop& stop = files->organ.AddStop(1, "Principal");
        // The Principal on manual 1 gets number 3, so a panel object linked to it is written as
        // "S3".
        stop.number = 3;
        // values writes to and reads from this file; a test that rebuilds values must point it
        // here again.
        values.file = &file;
    }
    void TearDown() override
    {
        list.Release();
        DispKeyMode = 0;
        // A test skipped for want of a display runs on a console application.
        if (wxAppConsole* app = wxAppConsole::GetInstance())
            app->ProcessIdle();
    }

    // Reads the panel list back from the file through values, with null as the second argument.
    void Read() { list.ReadDefinition(values, nullptr); }
    void Set(const wxString& group, const wxString& key, const wxString& value)
    {
        file.SetValue(group, key, value);
    }
    // A plain panel 1 with a background of w x h.
    void PlainPanel(int w, int h)
    {
        // The background picture goes into the organ's folder, and the file gets one panel naming
        // it.
        PanelFiles::WritePicture(files->Organ("bg.png"), w, h, *wxBLUE);
        Set("Main", "NPanels", "1");
        Set("Panel1", "BgFile", "bg.png");
    }
    // The stop made in SetUp, the only one on manual 1.
    OrgStop& Stop() { return *files->organ->Manuals[1].stops[0]; }

    std::unique_ptr<PanelFiles> files;
    OrgIniFile file;
    OrgIniValues values;
    ExFrameList list;
};

TEST_F(ExFrameFilesGui, AnOrganWithoutPanelsWritesNoCounts)
{
    // With no panels nothing is written, not even zero counts, and reading that file gives an
    // empty list.
    list.WriteDefinition(values);
    EXPECT_FALSE(file.HasKey("Main", "NPanels"));
    EXPECT_FALSE(file.HasKey("Main", "NSkin"));
    Read();
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(ExFrameFilesGui, PlainAndSkinPanelsRoundTripInBothKeyForms)
{
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        DispKeyMode = mode;
        // Each mode starts from an empty file and list, so the second pass sees none of the first
        // pass's keys or windows.
        file.Clear();
        list.DestroyAll();
        ExFrame* plain = list.AddPanel();
        plain->name = "Stops";
        // One object of three pictures linked to the stop, with keyboard 1 hidden; the panel is
        // moved and shown so its place and visibility are written.
        plain->panel->objects.resize(1);
        tExControl& knob = plain->panel->objects[0];
        knob.SetCount(3);
        knob.control = &Stop();
        knob.caption = "Prin";
        plain->panel->keyboards[1].shown = false;
        plain->Move(40, 30);
        plain->Show();
        ExFrame* skin = list.AddPanel();
        skin->skinName = "Baroque";
        skin->name = "Baroque console";

        list.WriteDefinition(values);
        // Ctrl1 is "S" plus the stop's number, NBmp1 the three pictures, MHid1 the hidden
        // keyboard; the skin's window place goes into the disposition but its objects do not.
        const wxString main = mode ? "Main" : "Organ";
        const wxString shown = mode ? "Show" : "Displayed";
        EXPECT_EQ(file.GetValue(main, "NPanels"), "1");
        EXPECT_EQ(file.GetValue(main, "NSkin"), "1");
        EXPECT_EQ(file.GetValue("Skins", "1"), "Baroque");
        EXPECT_EQ(file.GetValue("Panel1", "Ctrl1"), "S3");
        EXPECT_EQ(file.GetValue("Panel1", "NBmp1"), "3");
        EXPECT_EQ(file.GetValue("Panel1", shown), "Y");
        EXPECT_EQ(file.GetValue("Panel1", "MHid1"), "Y");
        EXPECT_TRUE(file.HasKey("Skin_Baroque", "X"));
        EXPECT_FALSE(file.HasKey("Skin_Baroque", "NObj")); // the skin file's

        Read();
        ASSERT_EQ(list.Count(), 2);
        // Skins come first.
        EXPECT_EQ(list.Frames[0]->skinName, "Baroque");
        EXPECT_EQ(list.Frames[0]->name, "Baroque console");
        // The plain panel was added first but is read back second, after the skin.
        ExFrame* back = list.Frames[1];
        EXPECT_EQ(back->name, "Stops");
        EXPECT_TRUE(back->IsShown());
        EXPECT_EQ(back->GetPosition(), wxPoint(40, 30));
        ASSERT_EQ(back->panel->objects.size(), 1u);
        EXPECT_EQ(back->panel->objects[0].control, &Stop());
        EXPECT_EQ(back->panel->objects[0].caption, "Prin");
        EXPECT_EQ(back->panel->objects[0].positions.size(), 3u);
        EXPECT_FALSE(back->panel->keyboards[1].shown);
        EXPECT_TRUE(back->panel->keyboards[2].shown);
        EXPECT_FALSE(back->panel->keyboards[3].shown); // no such manual
    }
    // Neither read asked the user anything.
    EXPECT_TRUE(TestPrompt().asked.empty());
}

TEST_F(ExFrameFilesGui, WindowKeysPlaceAndSizeTheWindow)
{
    struct Case {
        const char* name;
        int bgW, bgH;
        const char* x; // null: missing
        const char* w;
        wxPoint where; // (-1, -1): wherever the system put it
        wxSize size;
    };
    // Y is 20 in every case. "-99999" is treated as no place, like a missing X, and the system
    // places the window; "-50" is kept, leaving it partly off screen. A width of 900 over a 1200 x
    // 800 background gives 900 x 600, keeping the ratio, and 600 is raised to the minimum of 768 x
    // 512.
    const Case cases[] = {
        {"no place", 400, 300, "-99999", nullptr, {-1, -1}, {400, 300}},
        {"missing", 400, 300, nullptr, nullptr, {-1, -1}, {400, 300}},
        {"partly off", 400, 300, "-50", nullptr, {-50, 20}, {400, 300}},
        {"width", 1200, 800, "10", "900", {10, 20}, {900, 600}},
        {"below minimum", 1200, 800, "10", "600", {10, 20}, {768, 512}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        file.Clear();
        PlainPanel(c.bgW, c.bgH);
        Set("Panel1", "Y", "20");
        if (c.x)
            Set("Panel1", "X", c.x);
        if (c.w)
            Set("Panel1", "W", c.w);
        Read();
        ASSERT_EQ(list.Count(), 1);
        ExFrame* frame = list.Frames[0];
        EXPECT_EQ(frame->GetSize(), c.size);
        EXPECT_EQ(frame->panel->GetSize(), c.size);
        // Where the system chose the place, the window only has to reach to the right of x = 0.
        if (c.where.x != -1)
            EXPECT_EQ(frame->GetPosition(), c.where);
        else
            EXPECT_GT(frame->GetPosition().x, -c.size.x);
        // After reading, storedX and storedY match the window's actual position.
        EXPECT_EQ(frame->GetPosition(), wxPoint(frame->storedX, frame->storedY));
    }
    EXPECT_TRUE(TestPrompt().asked.empty());
}

TEST_F(ExFrameFilesGui, TwoSkinsStoredAsShownBothAppear)
{
    // Two skins, both stored as shown: after reading, both windows are shown at once.
    Set("Main", "NSkin", "2");
    Set("Skins", "1", "One");
    Set("Skins", "2", "Two");
    Set("Skin_One", "Show", "Y");
    Set("Skin_Two", "Show", "Y");
    Read();
    ASSERT_EQ(list.Count(), 2);
    EXPECT_TRUE(list.Frames[0]->IsShown());
    EXPECT_TRUE(list.Frames[1]->IsShown());
    // Neither skin file exists: empty panels.
    EXPECT_TRUE(list.Frames[0]->panel->objects.empty());
    // With no skin file, the panels have neither objects nor a background.
    EXPECT_TRUE(list.Frames[0]->panel->backgroundFile.empty());
}

TEST_F(ExFrameFilesGui, BadReferencesAndNamesAreReportedOnce)
{
    // Each case must give exactly one prompt containing its message, still one panel, and no
    // object linked to a control.
    struct Case {
        const char* name;
        std::vector<std::array<const char*, 3>> keys;
        const char* message;
    };
    // A reference to a stop that does not exist (S99), a skin count of 1 with only Skins/2
    // present, and a skin name leading outside the skin folder.
    const Case cases[] = {
        {"unknown control",
         {{"Main", "NPanels", "1"}, {"Panel1", "NObj", "1"}, {"Panel1", "Ctrl1", "S99"}},
         "Invalid CtrlID: S99"},
        {"missing skin name", {{"Main", "NSkin", "1"}, {"Skins", "2", "Other"}}, "Missing value: Skins/1"},
        {"skin outside the folder",
         {{"Main", "NSkin", "1"}, {"Skins", "1", "../../evil"}},
         "Invalid skin name: ../../evil"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        file.Clear();
        // The prompt log and values are both reset, so nothing from the previous case carries
        // over.
        TestPrompt().asked.clear();
        for (const auto& [group, key, value] : c.keys)
            Set(group, key, value);
        values = OrgIniValues();
        values.file = &file;
        Read();
        ASSERT_EQ(TestPrompt().asked.size(), 1u);
        EXPECT_NE(TestPrompt().asked[0].message.find(c.message), wxString::npos)
            << TestPrompt().asked[0].message;
        ASSERT_EQ(list.Count(), 1);
        for (const tExControl& object : list.Frames[0]->panel->objects)
            EXPECT_EQ(object.control, nullptr);
    }
}

TEST_F(ExFrameFilesGui, SkinFilesHoldNameAndGeometryOnly)
{
    // Skin files go under bin/hdimages in the root, so the folder must exist first.
    std::filesystem::create_directories(files->root.File("bin/hdimages"));
    ExFrame* skin = list.AddPanel();
    skin->skinName = "Gallery";
    skin->name = "Gallery organ";
    // Name, background and two objects of two and three positions are skin data; the caption
    // belongs to the disposition and must not reach the skin file.
    skin->panel->backgroundFile = "*/gallery/bg.png";
    skin->panel->objects.resize(2);
    skin->panel->objects[0].SetCount(2);
    skin->panel->objects[0].name = "Knob";
    skin->panel->objects[0].positions[1] = {7, 8};
    skin->panel->objects[0].caption = "not in the skin file";
    skin->panel->objects[1].SetCount(3);
    ASSERT_TRUE(skin->SaveSkinFile());

    // The file is named after the skin: Gallery.def.
    const wxString path = files->Root("bin/hdimages/Gallery.def");
    ASSERT_TRUE(wxFileExists(path));
    OrgIniFile saved;
    ASSERT_TRUE(saved.Load(path));
    // One section, holding Name and NObj; neither the window place (X) nor captions (Capt1) are
    // saved.
    EXPECT_EQ(saved.GetSectionCount(), 1);
    EXPECT_EQ(saved.GetValue("Skin_Gallery", "Name"), "Gallery organ");
    EXPECT_EQ(saved.GetValue("Skin_Gallery", "NObj"), "2");
    EXPECT_FALSE(saved.HasKey("Skin_Gallery", "X"));
    EXPECT_FALSE(saved.HasKey("Skin_Gallery", "Capt1"));

    ExFrame* again = list.AddPanel();
    again->skinName = "gallery"; // any letter case finds the file
    ASSERT_TRUE(again->LoadSkinFile());
    EXPECT_EQ(again->name, "Gallery organ");
    EXPECT_EQ(again->panel->backgroundFile, "*/gallery/bg.png");
    ASSERT_EQ(again->panel->objects.size(), 2u);
    EXPECT_EQ(again->panel->objects[0].name, "Knob");
    // The first object's positions come back equal, and the second object gets its three.
    EXPECT_EQ(again->panel->objects[0].positions, skin->panel->objects[0].positions);
    EXPECT_EQ(again->panel->objects[1].positions.size(), 3u);

    // An empty "Name" in the disposition keeps the skin file's.
    Set("Main", "NSkin", "1");
    Set("Skins", "1", "Gallery");
    Set("Skin_Gallery", "Name", "");
    Read();
    ASSERT_EQ(list.Count(), 1);
    // The disposition names the skin with an empty Name, and the name from the skin file is kept.
    EXPECT_EQ(list.Frames[0]->name, "Gallery organ");

    // A plain panel has no skin file; a name outside the folder writes none.
    ExFrame* plain = list.AddPanel();
    // A panel with no skinName neither saves nor loads a skin file.
    EXPECT_FALSE(plain->SaveSkinFile());
    EXPECT_FALSE(plain->LoadSkinFile());
    ExFrame* evil = list.AddPanel();
    evil->skinName = "../outside";
    // "../outside" is refused, and no file appears in bin or in the root.
    EXPECT_FALSE(evil->SaveSkinFile());
    EXPECT_FALSE(std::filesystem::exists(files->root.File("bin/outside.def")));
    EXPECT_FALSE(std::filesystem::exists(files->root.File("outside.def")));
}

TEST_F(ExFrameFilesGui, ASkinFileThatCannotBeReadIsNeverWrittenOver)
{
    // The empty panel such a file gave was written over it by the editor.
    std::filesystem::create_directories(files->root.File("bin/hdimages"));
    const std::string path = files->root.File("bin/hdimages/Big.def");
    const std::string start = "[Skin_Big]\nName=Big organ\n";
    files->root.Write("bin/hdimages/Big.def", start);
    // Grows the file to one byte over OrgTextReader::MaxFileBytes while keeping its first bytes.
    std::filesystem::resize_file(path,
                                 static_cast<std::uintmax_t>(OrgTextReader::MaxFileBytes) + 1);
    ExFrame* skin = list.AddPanel();
    skin->skinName = "Big";
    // Loading still reports success but gives an empty panel; saving it is then refused, so the
    // file keeps its size and its text.
    ASSERT_TRUE(skin->LoadSkinFile());
    EXPECT_TRUE(skin->panel->objects.empty());
    EXPECT_FALSE(skin->SaveSkinFile());
    EXPECT_EQ(std::filesystem::file_size(path),
              static_cast<std::uintmax_t>(OrgTextReader::MaxFileBytes) + 1);
    // Reads back the head of the file to show it was not written over.
    std::string head(start.size(), '\0');
    std::ifstream(path, std::ios::binary).read(&head[0], std::streamsize(head.size()));
    EXPECT_EQ(head, start);

    // Once it reads again, it is written again.
    std::filesystem::resize_file(path, start.size());
    // Cut back to its text, the file loads its Name and may be saved again.
    ASSERT_TRUE(skin->LoadSkinFile());
    EXPECT_EQ(skin->name, "Big organ");
    EXPECT_TRUE(skin->SaveSkinFile());
}

TEST_F(ExFrameFilesGui, UserSettingsKeepOnlyWhatDiffersWhenCompared)
{
    // One plain panel at (10, 20), 600 wide, and one skin; skins are read first, so Frames[1] is
    // the plain one.
    PlainPanel(600, 600);
    Set("Panel1", "X", "10");
    Set("Panel1", "Y", "20");
    Set("Panel1", "W", "600");
    Set("Main", "NSkin", "1");
    Set("Skins", "1", "Big");
    Read();
    ASSERT_EQ(list.Count(), 2);
    ExFrame* plain = list.Frames[1];

    OrgIniFile user;
    OrgIniValues writer;
    writer.file = &user;
    writer.baseFile = &file;
    // In compare mode (true) with the disposition as base, keys equal to the base are left out;
    // sections carry a leading underscore.
    list.SaveSettings(writer, true);
    EXPECT_FALSE(user.HasKey("_Panel1", "X"));
    EXPECT_FALSE(user.HasKey("_Panel1", "W"));
    EXPECT_FALSE(user.HasKey("_Main", "NPanels"));

    // Moving the window does not change storedX until the settings are saved.
    plain->Move(70, 80);
    EXPECT_NE(plain->storedX, 70);
    list.SaveSettings(writer, true);
    // The new place differs from the base, so it is written, and saving updates storedX and
    // storedY to it.
    EXPECT_EQ(user.GetValue("_Panel1", "X"), "70");
    EXPECT_EQ(user.GetValue("_Panel1", "Y"), "80");
    EXPECT_FALSE(user.HasKey("_Panel1", "Name")); // plain panels keep no name
    EXPECT_EQ(plain->storedX, 70);
    EXPECT_EQ(plain->storedY, 80);

    OrgIniFile plainUser;
    OrgIniValues all;
    all.file = &plainUser;
    // Without compare, every value is written under plain section names; Show is written only for
    // shown panels, and this one was never shown.
    list.SaveSettings(all, false);
    EXPECT_EQ(plainUser.GetValue("Main", "NPanels"), "1");
    EXPECT_EQ(plainUser.GetValue("Panel1", "W"), "600");
    EXPECT_FALSE(plainUser.HasKey("Panel1", "Show")); // only when shown
    // Name appears only if the skin has one, since Big has no skin file to supply it.
    EXPECT_TRUE(plainUser.HasKey("Skin_Big", "Name") || list.Frames[0]->name.empty());
    EXPECT_TRUE(plainUser.HasKey("Skin_Big", "X"));
}

} // namespace
