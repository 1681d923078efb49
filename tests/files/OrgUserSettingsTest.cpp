#include "files/DefinitionTestSupport.h"
#include "files/FixtureOrgans.h"

#include "files/MakeUserFilePath.h"
#include "combination/OrgRegSet.h"
#include "model/OrgStop.h"
#include "model/OrgTremulant.h"

#include <wx/filefn.h>

#include <filesystem>
#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace definition_test;

// An organ parsed from a definition in its own folder, with the user data
// folder ("UserPath") in another.
class UserSettingsTest : public ParserFixture {
protected:
    void SetUp() override
    {
        settings.Store().Write("UserPath", wxString::FromUTF8(userDir.Path()));
        settings.Open();
    }

    // Loads `definitionPath` as the loader does: the user settings (or
    // `importPath`) merged into the definition before the parser runs.
    wxString Reload(const std::string& definitionPath, const std::string& importPath = "")
    {
        file = std::make_unique<OrgIniFile>();
        EXPECT_TRUE(file->Load(wxString::FromUTF8(definitionPath)));
        organ.reset();
        organ = std::make_unique<OrgFile>();
        organ->DispositionPath = wxString::FromUTF8(definitionPath);
        EXPECT_TRUE(organ->MergeUserSettings(*file, organ->DispositionPath,
                                             wxString::FromUTF8(importPath)));
        values = OrgIniValues();
        values.file = file.get();
        return ParseDefinition(*organ, values, nullptr);
    }

    std::unique_ptr<OrgIniFile> Read(const std::string& path)
    {
        auto read = std::make_unique<OrgIniFile>();
        EXPECT_TRUE(read->Load(wxString::FromUTF8(path)));
        return read;
    }

    // The changes an organist makes: a stop's MIDI key, a tremulant, a
    // general, a load set and the volume.
    void ChangeSettings()
    {
        organ->Manuals[1].stops[0]->midiKey = 42;
        organ->Tremulants[0]->Period = 321;
        organ->Generals[1]->stopMasks[1] = 1;
        organ->LoadSets.Add("Small");
        LoadSetSetBit(organ->LoadSets.Sets[0].Bits, 1, 0, true);
        organ->LoadSets.Active = 1;
        g_orgConfig->SetVolume(77);
    }

    TempDir userDir;
};

TEST(MakeUserFilePath, UserFolderNameAndExtension)
{
    TestSettings settings;
    settings.Store().Write("UserPath", "/data/user");
    settings.Open();
    struct Case {
        const char* disposition;
        const char* user;
    };
    const Case cases[] = {
        {"/organs/Church.disp", "/data/user/Church.user"},
        {"/other/Church.organ", "/data/user/Church.user"},
        {"/organs/Church.PIPES", "/data/user/Church.user"},
        {"relative/St. Mary.v2.disp", "/data/user/St. Mary.v2.user"},
        {"NoExtension", "/data/user/NoExtension.user"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeUserFilePath(c.disposition), c.user) << c.disposition;
}

TEST_F(UserSettingsTest, SavedChangesHoldOnlyDifferencesAndComeBack)
{
    const std::string definition = dir.Write("Full.disp", IniText(FullOrgan()));
    ASSERT_EQ(Reload(definition), "");
    ChangeSettings();
    ASSERT_TRUE(organ->SaveSettings(organ->DispositionPath, false));
    EXPECT_TRUE(TestPrompt().asked.empty());
    EXPECT_FALSE(organ->Saving);
    EXPECT_TRUE(organ->SettingsWritten);

    const std::string userPath = userDir.File("Full.user");
    EXPECT_EQ(organ->SettingsPath, wxString::FromUTF8(userPath));
    auto user = Read(userPath);
    for (int32_t s = 0; s < user->GetSectionCount(); ++s)
        EXPECT_TRUE(user->GetSectionName(s).StartsWith("_")) << user->GetSectionName(s);
    EXPECT_EQ(user->GetValue("_Main", "ChurchName"), "St. Test");
    EXPECT_EQ(user->GetValue("_Main", "Vol"), "77");
    // Equal to the definition: left out; the definition lacks it: written.
    EXPECT_FALSE(user->HasKey("_Main", "VolAdj"));
    EXPECT_FALSE(user->HasKey("_Main", "HideRel"));
    EXPECT_EQ(user->GetValue("_Main", "HideMan"), "N");
    EXPECT_EQ(user->GetValue("_Main", "BtnStyle1"), user->GetValue("_Main", "BtnStyle"));
    EXPECT_EQ(user->GetValue("_Stp2", "Midi1"), "42");
    EXPECT_EQ(user->GetValue("_Trm1", "Period"), "321");
    EXPECT_FALSE(user->HasKey("_Trm1", "Start"));
    EXPECT_TRUE(user->HasKey("_Gen2", "Stp1"));
    EXPECT_EQ(user->GetValue("_Gen1", "Stp1"), user->GetValue("_Gen2", "Stp1"));
    EXPECT_EQ(user->GetValue("_LoadSets", "Name1"), "Small");

    // The next load restores every change.
    ASSERT_EQ(Reload(definition), "");
    EXPECT_EQ(organ->Manuals[1].stops[0]->midiKey, 42);
    EXPECT_EQ(static_cast<int>(organ->Tremulants[0]->Period), 321);
    EXPECT_EQ(organ->Generals[1]->stopMasks[1], 1u);
    ASSERT_EQ(organ->LoadSets.Sets.size(), 1u);
    EXPECT_EQ(organ->LoadSets.Active, 1);
    EXPECT_TRUE(LoadSetTestBit(organ->LoadSets.Sets[0].Bits, 1, 0));
    EXPECT_EQ(file->GetValue("Main", "Vol"), "77");
}

TEST_F(UserSettingsTest, ExportIsPlainReplacesAnOlderOneAndImportsWithoutMovingTheUserFile)
{
    const std::string definition = dir.Write("Full.disp", IniText(FullOrgan()));
    ASSERT_EQ(Reload(definition), "");
    ChangeSettings();
    const std::string exported = dir.Write("Mine.CMB", "[Old]\nstale=1\n");
    ASSERT_TRUE(organ->SaveSettings(wxString::FromUTF8(exported), false));
    auto plain = Read(exported);
    EXPECT_FALSE(plain->HasSection("Old"));
    for (int32_t s = 0; s < plain->GetSectionCount(); ++s)
        EXPECT_FALSE(plain->GetSectionName(s).StartsWith("_")) << plain->GetSectionName(s);
    EXPECT_EQ(plain->GetValue("Main", "ChurchName"), "St. Test");
    EXPECT_EQ(plain->GetValue("Main", "VolAdj"), "150"); // no base: every number written
    EXPECT_EQ(plain->GetValue("Stp2", "Midi1"), "42");
    EXPECT_FALSE(wxFileExists(wxString::FromUTF8(userDir.File("Full.user"))));

    // The import is merged, while the user file stays the one Revert deletes.
    ASSERT_EQ(Reload(definition, exported), "");
    EXPECT_EQ(organ->SettingsPath, wxString::FromUTF8(userDir.File("Full.user")));
    EXPECT_EQ(organ->Manuals[1].stops[0]->midiKey, 42);
    EXPECT_TRUE(organ->ResetSettings(nullptr));
    EXPECT_TRUE(wxFileExists(wxString::FromUTF8(exported)));
}

TEST_F(UserSettingsTest, FailuresLeaveTheOldFileAndSayWhere)
{
    const std::string definition = dir.Write("Full.disp", IniText(FullOrgan()));
    ASSERT_EQ(Reload(definition), "");
    const std::string userPath = userDir.Write("Full.user", "[_Main]\nChurchName=St. Test\n");
    const std::string old = TempDir::Read(userPath);

    // The definition went away.
    std::filesystem::rename(definition, definition + ".away");
    TestPrompt().asked.clear();
    EXPECT_FALSE(organ->SaveSettings(organ->DispositionPath, false));
    ASSERT_EQ(TestPrompt().asked.size(), 1u);
    EXPECT_EQ(TestPrompt().asked[0].message, organ->DispositionPath + "\nFile not found!");
    EXPECT_EQ(TestPrompt().asked[0].caption, "Error found!");
    EXPECT_EQ(TempDir::Read(userPath), old);
    std::filesystem::rename(definition + ".away", definition);

    if (::geteuid() != 0) { // root writes into any folder
        std::filesystem::permissions(userDir.Path(), std::filesystem::perms::owner_read |
                                                         std::filesystem::perms::owner_exec);
        TestPrompt().asked.clear();
        EXPECT_FALSE(organ->SaveSettings(organ->DispositionPath, false));
        std::filesystem::permissions(userDir.Path(), std::filesystem::perms::owner_all);
        ASSERT_EQ(TestPrompt().asked.size(), 1u);
        EXPECT_NE(TestPrompt().asked[0].message.find(wxString::FromUTF8(userPath)),
                  wxString::npos);
        EXPECT_EQ(TempDir::Read(userPath), old);
    }

    // A target that is a folder cannot be written either.
    const std::string folder = dir.File("Folder.cmb");
    std::filesystem::create_directory(folder);
    TestPrompt().asked.clear();
    EXPECT_FALSE(organ->SaveSettings(wxString::FromUTF8(folder), false));
    ASSERT_EQ(TestPrompt().asked.size(), 1u);
    EXPECT_NE(TestPrompt().asked[0].message.find(wxString::FromUTF8(folder)), wxString::npos);
    EXPECT_FALSE(organ->Saving);

    // The user file's name held by a link to a device or by a FIFO: refused,
    // in words that name it, and the node stays as it was.
    const wxString user = wxString::FromUTF8(userPath);
    for (const bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "FIFO" : "link to a device");
        std::filesystem::remove(userPath);
        if (fifo)
            ASSERT_EQ(::mkfifo(userPath.c_str(), 0600), 0);
        else
            std::filesystem::create_symlink("/dev/zero", userPath);
        TestPrompt().asked.clear();
        EXPECT_FALSE(organ->SaveSettings(organ->DispositionPath, false));
        ASSERT_EQ(TestPrompt().asked.size(), 1u);
        EXPECT_EQ(TestPrompt().asked[0].message, "Could not save the settings to " + user + "\n" +
                                                     user + " is not a regular file.");
        const auto kind = std::filesystem::symlink_status(userPath).type();
        EXPECT_EQ(kind,
                  fifo ? std::filesystem::file_type::fifo : std::filesystem::file_type::symlink);
    }
}

// The user folder is made, with its parents, when it does not exist yet.
TEST_F(UserSettingsTest, MissingUserFolderIsCreated)
{
    settings.Store().Write("UserPath", wxString::FromUTF8(userDir.File("a/b")));
    settings.Open();
    const std::string definition = dir.Write("Small.disp", IniText(SmallOrgan({{"ChurchName", "S"}})));
    ASSERT_EQ(Reload(definition), "");
    ASSERT_TRUE(organ->SaveSettings(organ->DispositionPath, false));
    EXPECT_TRUE(wxFileExists(wxString::FromUTF8(userDir.File("a/b/Small.user"))));
}

// An organ loaded from its cache writes against the definition beside it.
TEST_F(UserSettingsTest, CachePathUsesTheDefinitionBesideIt)
{
    const std::string definition = dir.Write("Cached.DISP", IniText(FullOrgan()));
    ASSERT_EQ(Reload(definition), "");
    organ->DispositionPath = wxString::FromUTF8(dir.File("Cached.pipes"));
    ASSERT_TRUE(organ->SaveSettings(organ->DispositionPath, false));
    auto user = Read(userDir.File("Cached.user"));
    EXPECT_FALSE(user->HasKey("_Main", "VolAdj")); // equal to the definition's
}

// Fails in the middle of the write, as a failing class writer would.
class ThrowingToolbar : public RecordingStatusLine {
public:
    void SetProgress(int percent) override
    {
        RecordingStatusLine::SetProgress(percent);
        if (percent >= 20)
            throw std::runtime_error("settings writer failed");
    }
};

// The settings are written in the definition's key form whatever the switch
// says, so they merge back; the switch is put back, also after a throw.
TEST_F(UserSettingsTest, KeyFormFollowsTheDefinitionAndIsRestored)
{
    struct Case {
        const char* name;
        std::vector<Section> sections;
        int switchBefore;
        const char* mainSection;
        const char* stopSection;
    };
    const Case cases[] = {
        {"Long.organ", LongFormOrgan(), 1, "_Organ", "_Stop001"},
        {"Short.disp", FullOrgan(), 0, "_Main", "_Stp1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string definition = dir.Write(c.name, IniText(c.sections));
        ASSERT_EQ(Reload(definition), "");
        organ->Manuals[1].stops[0]->midiKey = 55;
        DispKeyMode = c.switchBefore;
        ASSERT_TRUE(organ->SaveSettings(organ->DispositionPath, false));
        EXPECT_EQ(DispKeyMode, c.switchBefore);
        const std::string userPath = userDir.File(wxFileName(c.name).GetName().ToStdString() + ".user");
        auto user = Read(userPath);
        EXPECT_TRUE(user->HasSection(c.mainSection));
        EXPECT_TRUE(user->HasSection(c.stopSection));

        ASSERT_EQ(Reload(definition), "");
        EXPECT_EQ(organ->Manuals[1].stops[0]->midiKey, 55);

        const std::string old = TempDir::Read(userPath);
        DispKeyMode = c.switchBefore;
        ThrowingToolbar toolbar;
        TestPrompt().asked.clear();
        EXPECT_FALSE(organ->SaveSettings(organ->DispositionPath, false));
        EXPECT_EQ(DispKeyMode, c.switchBefore);
        EXPECT_FALSE(organ->Saving);
        ASSERT_EQ(TestPrompt().asked.size(), 1u);
        EXPECT_NE(TestPrompt().asked[0].message.find("settings writer failed"), wxString::npos);
        EXPECT_EQ(TempDir::Read(userPath), old);
    }
}

} // namespace
