#include "files/DefinitionTestSupport.h"
#include "files/FixtureOrgans.h"

#include "files/MakeUserFilePath.h"
#include "files/OrgDispWriter.h"
#include "files/RegistrationMasks.h"
#include "combination/OrgMaskText.h"
#include "combination/OrgRegSet.h"
#include "model/OrgStop.h"
#include "model/OrgTremulant.h"
#include "support/RecordingStatusLine.h"

#include <wx/app.h>
#include <wx/filefn.h>

#include <filesystem>
#include <fstream>
#include <functional>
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
    // `merged` (when given) gets whether the merge went through, else it must.
    wxString Reload(const std::string& definitionPath, const std::string& importPath = "",
                    bool* merged = nullptr)
    {
        file = std::make_unique<OrgIniFile>();
        EXPECT_TRUE(file->Load(wxString::FromUTF8(definitionPath)));
        organ.reset();
        organ = std::make_unique<OrgFile>();
        organ->DispositionPath = wxString::FromUTF8(definitionPath);
        const bool done =
            organ->MergeUserSettings(*file, organ->DispositionPath, wxString::FromUTF8(importPath));
        if (merged != nullptr)
            *merged = done;
        else
            EXPECT_TRUE(done);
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

    // The definition went away, or became a FIFO or a folder (as a refused
    // reload or a failed import can leave it): the settings cannot be saved
    // over it, and the box says why. A save again fails as the last did and
    // is not told again; the user file stays as it was.
    const wxString user = wxString::FromUTF8(userPath);
    const wxString disposition = organ->DispositionPath;
    const struct {
        const char* what;
        std::function<void()> make;
        wxString why;
    } definitions[] = {
        {"gone", [] {}, "File not found: " + disposition},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(definition.c_str(), 0600), 0); },
         "Error reading file: " + disposition + ": it is a FIFO."},
        {"a folder", [&] { std::filesystem::create_directory(definition); },
         "Error reading file: " + disposition + ": it is a folder."},
    };
    for (const auto& d : definitions) {
        SCOPED_TRACE(d.what);
        std::filesystem::rename(definition, definition + ".away");
        d.make();
        TestPrompt().asked.clear();
        EXPECT_FALSE(organ->SaveSettings(organ->DispositionPath, false));
        EXPECT_TRUE(organ->SettingsSaveFailed());
        ASSERT_EQ(TestPrompt().asked.size(), 1u);
        EXPECT_EQ(TestPrompt().asked[0].message,
                  "Could not save the settings to " + user + "\n" + d.why);
        EXPECT_EQ(TestPrompt().asked[0].caption, "Error found!");
        EXPECT_FALSE(organ->SaveSettings(organ->DispositionPath, false));
        EXPECT_TRUE(organ->SettingsSaveFailed());
        EXPECT_EQ(TestPrompt().asked.size(), 1u) << "the same failure was told again";
        EXPECT_EQ(TempDir::Read(userPath), old);
        std::filesystem::remove(definition);
        std::filesystem::rename(definition + ".away", definition);
        // Told again only after a save that got through.
        ASSERT_TRUE(organ->SaveSettings(organ->DispositionPath, false));
        EXPECT_FALSE(organ->SettingsSaveFailed());
        userDir.Write("Full.user", old);
    }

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
    // in words that name it, and the node stays as it was. Each after a save
    // that got through, as the same failure is told once until one does.
    for (const bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "FIFO" : "link to a device");
        std::filesystem::remove(userPath);
        ASSERT_TRUE(organ->SaveSettings(organ->DispositionPath, false));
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

TEST_F(UserSettingsTest, AUserFileThatCannotBeReadIsToldOnceAndNeverWrittenOver)
{
    // Such a file was taken for none, and the next save wrote over it what
    // the organ had without it.
    const std::string definition = dir.Write("Full.disp", IniText(FullOrgan()));
    const std::string userPath = userDir.File("Full.user");
    const std::string large = "[_Stp2]\nMidi1=42\n";
    const auto limit = static_cast<std::uintmax_t>(OrgTextReader::MaxFileBytes);
    struct Case {
        const char* kind;
        const char* reason;
        std::function<void()> make;
        std::filesystem::file_type type;
    };
    const Case cases[] = {
        {"above the limit", "it is larger than 64 MiB",
         [&] {
             userDir.Write("Full.user", large);
             std::filesystem::resize_file(userPath, limit + 1);
         },
         std::filesystem::file_type::regular},
        {"FIFO", "it is a FIFO", [&] { ASSERT_EQ(::mkfifo(userPath.c_str(), 0600), 0); },
         std::filesystem::file_type::fifo},
        {"folder", "it is a folder", [&] { std::filesystem::create_directory(userPath); },
         std::filesystem::file_type::directory},
    };
    // The frame's load names the organ's own file where an import would go.
    for (const std::string& import : {std::string(), userPath})
        for (const Case& c : cases) {
            SCOPED_TRACE(c.kind);
            SCOPED_TRACE(import.empty() ? "no import" : "named as the import");
            std::filesystem::remove_all(userPath);
            c.make();
            TestPrompt().asked.clear();
            bool merged = false;
            ASSERT_EQ(Reload(definition, import, &merged), "");
            ASSERT_EQ(TestPrompt().asked.size(), 1u);
            const wxString& told = TestPrompt().asked[0].message;
            EXPECT_NE(told.find(wxString::FromUTF8(userPath)), wxString::npos) << told;
            EXPECT_NE(told.find(c.reason), wxString::npos) << told;
            EXPECT_NE(told.find("leaves the file as it is"), wxString::npos) << told;
            EXPECT_TRUE(organ->SettingsUnread);

            ChangeSettings();
            TestPrompt().asked.clear();
            EXPECT_TRUE(organ->SaveSettings(organ->DispositionPath, false));
            EXPECT_TRUE(TestPrompt().asked.empty());
            EXPECT_FALSE(organ->SettingsWritten);
            EXPECT_EQ(std::filesystem::symlink_status(userPath).type(), c.type);
            if (c.type == std::filesystem::file_type::regular) {
                EXPECT_EQ(std::filesystem::file_size(userPath), limit + 1);
                std::string start(large.size(), '\0');
                std::ifstream(userPath, std::ios::binary)
                    .read(&start[0], std::streamsize(start.size()));
                EXPECT_EQ(start, large);
            }
            // An export is the organist's own new file and is written.
            const std::string exported = dir.File("Export.cmb");
            EXPECT_TRUE(organ->SaveSettings(wxString::FromUTF8(exported), false));
            EXPECT_NE(TempDir::Read(exported).find("Midi1=42"), std::string::npos);
        }

    // A file that reads again is written again.
    std::filesystem::remove_all(userPath);
    ASSERT_EQ(Reload(definition), "");
    EXPECT_FALSE(organ->SettingsUnread);
    ChangeSettings();
    EXPECT_TRUE(organ->SaveSettings(organ->DispositionPath, false));
    EXPECT_TRUE(organ->SettingsWritten);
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

// A save after a stop change went through hundreds of empty Setzer generals,
// each reporting its progress: every report repaints the toolbar before the
// save goes on, which on a loaded machine held the organ for seconds. Each
// step is reported once, and the Setzer memory still comes back whole.
TEST_F(UserSettingsTest, ASaveReportsEachProgressStepOnceAndKeepsTheSetzerMemory)
{
    g_orgConfig->SetSetzerType(0);
    const std::string definition = dir.Write("Setzer.disp", IniText(FullOrgan()));
    ASSERT_EQ(Reload(definition), "");
    ASSERT_GT(organ->SetzerGenerals.size(), 400u);
    organ->SetzerGenerals[3]->stopMasks[1] = 1;
    organ->SetzerGenerals.back()->stopMasks[0] = 1;

    RecordingStatusLine toolbar;
    ASSERT_TRUE(organ->SaveSettings(organ->DispositionPath, false));
    const std::vector<int> progress = toolbar.Progress();
    ASSERT_FALSE(progress.empty());
    for (size_t i = 1; i < progress.size(); ++i)
        EXPECT_LT(progress[i - 1], progress[i]) << "report " << i;

    ASSERT_EQ(Reload(definition), "");
    EXPECT_EQ(organ->SetzerGenerals[3]->stopMasks[1], 1u);
    EXPECT_EQ(organ->SetzerGenerals.back()->stopMasks[0], 1u);
    EXPECT_EQ(organ->SetzerGenerals[4]->stopMasks[1], 0u);
    // Cleared again: the next save leaves it empty.
    organ->SetzerGenerals[3]->stopMasks[1] = 0;
    ASSERT_TRUE(organ->SaveSettings(organ->DispositionPath, false));
    ASSERT_EQ(Reload(definition), "");
    EXPECT_EQ(organ->SetzerGenerals[3]->stopMasks[1], 0u);
    EXPECT_EQ(organ->SetzerGenerals.back()->stopMasks[0], 1u);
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

// The disposition editor's save folds the user settings into the
// disposition: every general is written as the organ holds it, the
// organist's stores included, and the next load reads it so. The
// main-registration general is the exception: its masks hold the hand
// registration of the moment, and the disposition keeps the registration it
// defines for it, which nothing else holds (the user settings and a
// registration-set file leave that general out). The general-clear general
// writes none.
TEST_F(UserSettingsTest, ADispositionSaveKeepsEveryGeneralsRegistration)
{
    struct Edit {
        const char* section;
        const char* key;
        const char* value;
    };
    struct Case {
        const char* what;
        std::vector<Edit> edits;
        // The main registration's definition section, its set and the
        // division and stop mask the disposition gives it.
        const char* section;
        std::function<OrgFrameGeneral*(OrgFile&)> main;
        int division;
        uint64_t mask;
    };
    const Case cases[] = {
        {"a main-registration general",
         {{"GenGM", "Stp1", "6"}, {"GenGC", "Stp1", "3"}},
         "GenGM",
         [](OrgFile& o) { return o.GeneralMain.get(); },
         1,
         0x6},
        {"the first general",
         {{"Main", "HasGM", "N"}, {"GenGC", "Stp1", "3"}},
         "Gen1",
         [](OrgFile& o) { return o.Generals[0].get(); },
         1,
         0x1},
        {"the first Setzer general, without generals",
         {{"Main", "HasGM", "N"}, {"Main", "NGen", "0"}},
         "Gen100",
         [](OrgFile& o) { return o.SetzerGenerals[0].get(); },
         0,
         0x1},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "Organ" + std::to_string(++number);
        const std::string definition = dir.Write(name + ".disp", IniText(FullOrgan()));
        {
            OrgIniFile edited;
            ASSERT_TRUE(edited.Load(wxString::FromUTF8(definition)));
            for (const Edit& edit : c.edits)
                edited.SetValue(edit.section, edit.key, edit.value);
            ASSERT_TRUE(edited.Save(wxString::FromUTF8(definition)));
        }
        ASSERT_EQ(Reload(definition), "");
        ASSERT_EQ(organ->GetGeneralMain(), c.main(*organ));
        EXPECT_EQ(organ->GetGeneralMain()->stopMasks[c.division], c.mask);

        // The organist stores into a fix general and a Setzer general, and
        // plays on from the main registration by hand.
        organ->FixGenerals[0]->stopMasks[1] = 0x6;
        organ->SetzerGenerals[1]->stopMasks[2] = 0x4;
        const std::vector<uint64_t> expected = EveryRegistration(*organ);
        const auto playByHand = [&] {
            OrgFrameGeneral& main = *organ->GetGeneralMain();
            main.stopMasks[c.division] = 0x30;
            main.couplerMasks[1] = 0x1;
            main.bassCoupler = true;
        };
        playByHand();
        ASSERT_TRUE(organ->SaveSettings(organ->DispositionPath, false));
        const std::string drg = dir.File(name + ".drg");
        ASSERT_EQ(organ->SaveRegistrationSet(wxString::FromUTF8(drg)), "");
        const wxString stopKey = DispKey(DK_RegStopN, c.division);
        EXPECT_FALSE(Read(userDir.File(name + ".user"))->HasKey(wxString("_") + c.section, stopKey));
        EXPECT_FALSE(Read(drg)->HasKey(c.section, stopKey));

        // The editor opens on the organ as loaded, the user settings merged
        // in, and the organist plays on by hand before its save.
        ASSERT_EQ(Reload(definition), "");
        EXPECT_EQ(EveryRegistration(*organ), expected);
        playByHand();
        SaveDispThread::Start(*organ, organ->DispositionPath);
        SaveDispThread::Join();
        wxAppConsole::GetInstance()->ProcessPendingEvents();
        ASSERT_EQ(SaveDispThread::LastError(), "");
        std::filesystem::remove(userDir.File(name + ".user"));

        const std::unique_ptr<OrgIniFile> written = Read(definition);
        EXPECT_EQ(written->GetValue(c.section, stopKey), StopMaskToText(c.mask));
        EXPECT_FALSE(written->HasKey("GenGC", "Stp1"));
        ASSERT_EQ(Reload(definition), "");
        EXPECT_EQ(EveryRegistration(*organ), expected);
        EXPECT_EQ(organ->GetGeneralMain()->stopMasks[c.division], c.mask);
    }
}

} // namespace
