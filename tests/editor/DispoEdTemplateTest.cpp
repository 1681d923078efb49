// "&New..." without the main frame: what a cancelled chooser and a file that
// cannot be created leave, and what is asked of the frame after a success.
#include "EditorTestSupport.h"

#include "files/MakeUserFilePath.h"
#include "foundation/OrgCommandIds.h"
#include "support/Poll.h"
#include "support/ScriptedPrompt.h"
#include "support/ShownBoxes.h"
#include "support/TempDir.h"

#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/log.h>

#include <csignal>
#include <filesystem>

#include <cerrno>

#include <sys/resource.h>
#include <sys/stat.h>

namespace {

using editor_test::EditorGui;
using editor_test::RealBoxesPrompt;

class NewDispositionGui : public EditorGui {
protected:
    void SetUp() override
    {
        EditorGui::SetUp();
        std::filesystem::create_directories(dir.File("organ"));
        organ->DispositionPath = Path("organ/Test.disp");
        // A disposition with its user file that the builder names again.
        dir.Write("organ/N.disp", "old disposition");
        userFile = MakeUserFilePath(Path("organ/N.disp"));
        wxFileName::Mkdir(wxFileName(userFile).GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        wxFFile(userFile, "w").Write("old settings");
    }
    wxString Path(const std::string& relative) const
    {
        return wxString::FromUTF8(dir.File(relative));
    }
    static std::string Read(const wxString& path) { return TempDir::Read(path.ToStdString()); }

    TempDir dir;
    wxString userFile;
};

TEST_F(NewDispositionGui, ACancelledChooserOrAFailedWriteChangesNothing)
{
    editor->OnNewDisposition();
    ASSERT_EQ(TestPrompt().choosers.size(), 1u);
    EXPECT_EQ(TestPrompt().choosers[0].folder, Path("organ"));
    EXPECT_TRUE(editor->IsShown());
    EXPECT_TRUE(frameLink.postedWithString.empty());

    // The new file cannot be written whole (here: the file-size limit).
    TestPrompt().ChooseFiles({Path("organ/N.disp")});
    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    editor->OnNewDisposition();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    ASSERT_FALSE(TestPrompt().asked.empty());
    EXPECT_EQ(TestPrompt().asked.back().message,
              "File creation error!\n" + Path("organ/N.disp") + " could not be written: " +
                  wxSysErrorMsgStr(EFBIG));
    EXPECT_EQ(TestPrompt().asked.back().caption, "Message");
    EXPECT_EQ(Read(Path("organ/N.disp")), "old disposition");
    EXPECT_EQ(Read(userFile), "old settings");
    EXPECT_TRUE(editor->IsShown());
    EXPECT_TRUE(frameLink.postedWithString.empty());
}

TEST_F(NewDispositionGui, ANameWithoutExtensionBecomesADispositionTheFrameOpens)
{
    TestPrompt().ChooseFiles({Path("organ/N")});
    editor->OnNewDisposition();
    const std::string text = Read(Path("organ/N.disp"));
    EXPECT_EQ(text.rfind("[Main]\r\nChurchName=Pelmora\r\n", 0), 0u) << text;
    EXPECT_FALSE(wxFileExists(userFile));
    ASSERT_EQ(frameLink.postedWithString.size(), 1u);
    EXPECT_EQ(frameLink.postedWithString[0].first, OrgCmd::DispositionEditor);
    EXPECT_EQ(frameLink.postedWithString[0].second, Path("organ/N.disp"));
    // The editor goes by itself: with no organ owning it nothing else would.
    EXPECT_TRUE(PumpEventsUntil([this] { return editor.get() == nullptr; }, 5000));
}

TEST_F(NewDispositionGui, ANewDispositionOverALinkWritesTheFileItLeadsTo)
{
    // The link gave way to a plain file, and the file it led to stayed.
    std::filesystem::create_directories(dir.File("elsewhere"));
    dir.Write("elsewhere/Real.disp", "old disposition");
    std::filesystem::create_symlink("../elsewhere/Real.disp", dir.File("organ/L.disp"));
    TestPrompt().ChooseFiles({Path("organ/L.disp")});
    editor->OnNewDisposition();
    EXPECT_TRUE(TestPrompt().asked.empty());
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("organ/L.disp"))) << "the link stays";
    const std::string text = Read(Path("elsewhere/Real.disp"));
    EXPECT_EQ(text.rfind("[Main]\r\nChurchName=Pelmora\r\n", 0), 0u) << text;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.File("elsewhere")), {}), 1)
        << "no temporary left";
    EXPECT_TRUE(PumpEventsUntil([this] { return editor.get() == nullptr; }, 5000));
}

TEST_F(NewDispositionGui, ANewDispositionOverALinkToAFifoSaysWhichFileAndWhy)
{
    std::filesystem::create_directories(dir.File("elsewhere"));
    ASSERT_EQ(::mkfifo(dir.File("elsewhere/pipe").c_str(), 0600), 0);
    std::filesystem::create_symlink("../elsewhere/pipe", dir.File("organ/F.disp"));
    RealBoxesPrompt prompt;
    prompt.ChooseFiles({Path("organ/F.disp")});
    SetPrompt(&prompt);
    {
        ShownBoxes shown;
        editor->OnNewDisposition();
        SetPrompt(&TestPrompt());
        ASSERT_EQ(shown.boxes().size(), 1u) << shown.Told();
        const ShownBox& box = shown.boxes()[0];
        EXPECT_EQ(box.caption, "Message");
        EXPECT_EQ(box.text.Find("File creation error!"), 0) << box.text;
        // Names the file chosen, where it leads and why nothing was written,
        // in lines that may break anywhere a blank or a slash is.
        const auto squeezed = [](wxString text) {
            text.Replace("\n", "");
            text.Replace(" ", "");
            return text;
        };
        for (const wxString& part :
             {Path("organ/F.disp"), Path("elsewhere/pipe"), wxString("is not a regular file.")})
            EXPECT_NE(squeezed(box.text).Find(squeezed(part)), wxNOT_FOUND)
                << part << " in " << box.text;
        EXPECT_TRUE(box.layoutFaults.empty()) << box.layoutFaults.front();
    }
    EXPECT_TRUE(std::filesystem::is_fifo(dir.File("elsewhere/pipe")));
    EXPECT_TRUE(editor->IsShown());
    EXPECT_TRUE(frameLink.postedWithString.empty());
}

} // namespace
