// "&New..." without the main frame: what a cancelled chooser and a file that
// cannot be created leave, and what is asked of the frame after a success.
#include "EditorTestSupport.h"

#include "files/MakeUserFilePath.h"
#include "foundation/OrgCommandIds.h"
#include "platform/GtkDialogs.h"
#include "support/DisplayInput.h"
#include "support/KeyRepeat.h"
#include "support/ModalSteps.h"
#include "support/Poll.h"
#include "support/PopupMenuPick.h"
#include "support/ScopedEnv.h"
#include "support/ScriptedPrompt.h"
#include "support/ShownBoxes.h"
#include "support/TempDir.h"
#include "support/WindowManager.h"

#include <wx/eventfilter.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
// After msgdlg.h, which declares its base.
#include <wx/generic/msgdlgg.h>

#include <csignal>
#include <filesystem>

#include <cerrno>

#include <dlfcn.h>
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

// The Return key typed through the display, and the first message box that
// shows: how often Return went down (its auto-repeats too) and up in that
// box, and whether it is held now.
class ReturnKeyWatch : public wxEventFilter {
public:
    ReturnKeyWatch() { wxEvtHandler::AddFilter(this); }
    ~ReturnKeyWatch() override
    {
        wxEvtHandler::RemoveFilter(this);
        if (held)
            wxUIActionSimulator().KeyUp(WXK_RETURN);
    }
    int FilterEvent(wxEvent& event) override
    {
        const wxEventType type = event.GetEventType();
        if ((type == wxEVT_CHAR_HOOK || type == wxEVT_KEY_UP) &&
            static_cast<wxKeyEvent&>(event).GetKeyCode() == WXK_RETURN) {
            auto* window = wxDynamicCast(event.GetEventObject(), wxWindow);
            wxWindow* top = window != nullptr ? wxGetTopLevelParent(window) : nullptr;
            if (top != nullptr && box == nullptr && IsBox(top))
                box = top;
            if (top != nullptr && top == box)
                ++(type == wxEVT_CHAR_HOOK ? downsInBox : upsInBox);
        }
        return Event_Skip;
    }
    static bool IsBox(const wxWindow* window)
    {
        return window != nullptr && window->IsKindOf(wxCLASSINFO(wxGenericMessageDialog));
    }
    void Press()
    {
        held = true;
        wxUIActionSimulator().KeyDown(WXK_RETURN);
    }
    void LetGo()
    {
        held = false;
        wxUIActionSimulator().KeyUp(WXK_RETURN);
    }

    wxWindow* box = nullptr;
    int downsInBox = 0;
    int upsInBox = 0;
    bool held = false;
};

// The real chooser, the toolkit's question whether to replace the file, and
// the program's own box, with the keys typed through the display onto a
// desktop with a window manager. The Return that answers the question is
// still held as the box comes up; the display repeats it, and the box must
// not take those repeats for an answer. Let go and pressed again, Return
// answers the box.
class NewDispositionInputGui : public NewDispositionGui {};

TEST_F(NewDispositionInputGui, TheBoxAfterTheChooserWaitsForAKeyPressedInIt)
{
    std::filesystem::create_directories(dir.File("elsewhere"));
    ASSERT_EQ(::mkfifo(dir.File("elsewhere/pipe").c_str(), 0600), 0);
    std::filesystem::create_symlink("../elsewhere/pipe", dir.File("organ/F.disp"));
    TestWindowManager manager;
    ASSERT_TRUE(manager.Managing()) << manager.Output();
    KeyRepeat repeat(true);
    ASSERT_TRUE(repeat.Set());
    // The chooser keeps its own settings; this desktop has no settings
    // service for them.
    const ScopedEnv settings("GSETTINGS_BACKEND", "memory");
    ASSERT_TRUE(PumpUntilShown(*editor));
    SetPrompt(&WxRealPrompt());

    using Query = int (*)(void*);
    static const auto mapped =
        reinterpret_cast<Query>(dlsym(RTLD_DEFAULT, "gtk_widget_get_mapped"));
    static const auto active = reinterpret_cast<Query>(dlsym(RTLD_DEFAULT, "gtk_window_is_active"));
    ASSERT_NE(mapped, nullptr);
    ASSERT_NE(active, nullptr);
    // The toolkit's dialog on the screen with the keyboard: the chooser
    // first, then its question over it.
    const auto typingInto = [&](size_t shown) -> bool {
        const std::vector<void*> dialogs = ShownNativeDialogs();
        return dialogs.size() == shown && mapped(dialogs.back()) != 0 &&
               active(dialogs.back()) != 0;
    };

    ReturnKeyWatch keys;
    enum class Step { Chooser, Name, Question, Repeats, LetGo, Answered };
    Step step = Step::Chooser;
    int returnsToTheName = 0;
    std::string closedBy;
    bool stayedTillAnswered = false, tookNoKey = false;
    int ticksUnanswered = 0;
    // Each step starts from a tick of this timer, outside the handlers of
    // the keys it waits for; nothing here waits or runs a loop of its own.
    wxTimer driver;
    driver.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        const wxWindow* box = OpenModalDialog();
        switch (step) {
        case Step::Chooser:
            if (!typingInto(1))
                return;
            step = Step::Name;
            wxTheApp->CallAfter([] {
                wxUIActionSimulator typing;
                typing.Text("F.disp");
                typing.Char(WXK_RETURN);
            });
            return;
        case Step::Name:
            if (typingInto(2)) {
                step = Step::Question;
                wxTheApp->CallAfter([&keys] { keys.Press(); });
            } else if (typingInto(1) && ++returnsToTheName % 50 == 0) {
                // The name's completion may have taken the Return: again,
                // at the pace of a user who sees nothing happen.
                wxTheApp->CallAfter([] { wxUIActionSimulator().Char(WXK_RETURN); });
            }
            return;
        case Step::Question:
            if (keys.box == nullptr && ReturnKeyWatch::IsBox(box))
                keys.box = const_cast<wxWindow*>(box);
            if (keys.box == nullptr)
                return;
            step = Step::Repeats;
            [[fallthrough]];
        case Step::Repeats:
        case Step::LetGo:
            if (box != keys.box) {
                closedBy =
                    step == Step::Repeats ? "the held Return's repeats" : "letting go of Return";
                step = Step::Answered;
                if (keys.held)
                    keys.LetGo();
                return;
            }
            // Repeats for longer than a button takes to act on one, the box
            // still there; then Return let go, that handled too.
            if (step == Step::Repeats && keys.downsInBox >= 12) {
                step = Step::LetGo;
                keys.LetGo();
            } else if (step == Step::LetGo && keys.upsInBox >= 1) {
                stayedTillAnswered = true;
                step = Step::Answered;
                wxTheApp->CallAfter([] { wxUIActionSimulator().Char(WXK_RETURN); });
            }
            return;
        case Step::Answered:
            // A box that took no key at all would keep the test forever.
            if (box != nullptr && box == keys.box && ++ticksUnanswered > 500) {
                tookNoKey = true;
                OpenModalDialog()->EndModal(wxID_OK);
            }
            return;
        }
    });
    driver.Start(20);

    // The entry's handler, and with it every step above, runs inside the
    // click; the click has arrived once it has returned.
    PopupMenuPick pick("&New...");
    wxButton& tools = *editor->toolsButton;
    ASSERT_TRUE(ClickThroughDisplay(
        tools, wxPoint(tools.GetClientSize().x / 2, tools.GetClientSize().y / 2),
        [&] { return pick.Picked(); }));
    driver.Stop();
    SetPrompt(&TestPrompt());
    // The box closed between two looks.
    if (step == Step::Repeats || step == Step::LetGo)
        closedBy = step == Step::Repeats ? "the held Return's repeats" : "letting go of Return";
    EXPECT_NE(keys.box, nullptr) << "the box came up";
    EXPECT_EQ(closedBy, "") << "closed the box";
    EXPECT_TRUE(stayedTillAnswered);
    EXPECT_FALSE(tookNoKey) << "Return pressed in the box answers it";
    EXPECT_TRUE(std::filesystem::is_fifo(dir.File("elsewhere/pipe")));
    EXPECT_TRUE(editor->IsShown());
    EXPECT_TRUE(frameLink.postedWithString.empty());
}

} // namespace
