#include "app/OrgInstanceLink.h"

#include "BuildPaths.h"

#include "app/OrgVersion.h"
#include "support/ChildProcess.h"
#include "support/EventPump.h"
#include "support/Poll.h"
#include "support/TempDir.h"
#include "support/TestGui.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

wxString W(const std::string& utf8)
{
    return wxString::FromUTF8(utf8.c_str());
}

int Mode(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

} // namespace

TEST(OrgInstanceFolder, RuntimeFolderElseOwnPrivateFolderInTmp)
{
    TempDir dir;
    const uid_t me = ::getuid();
    const std::string runtime = dir.File("run");
    ::mkdir(runtime.c_str(), 0700);
    const std::string own = dir.File("tmp/pelmora-" + std::to_string(me));
    ::mkdir(dir.File("tmp").c_str(), 0755);

    EXPECT_EQ(ChooseInstanceFolder(W(runtime), W(dir.File("tmp")), me), W(runtime));

    struct Case {
        const char* what;
        std::function<void()> prepare;
        bool usable;
    };
    const Case cases[] = {
        {"created when missing", [] {}, true},
        {"existing 0700 of the user", [&] { ::mkdir(own.c_str(), 0700); }, true},
        {"existing with group rights", [&] { ::mkdir(own.c_str(), 0750); ::chmod(own.c_str(), 0750); }, false},
        {"a link to the user's folder", [&] { ::symlink(runtime.c_str(), own.c_str()); }, false},
        {"a plain file", [&] { ::close(::open(own.c_str(), O_CREAT | O_WRONLY, 0600)); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::system(("rm -rf '" + own + "'").c_str());
        c.prepare();
        for (const wxString& runtimeDir : {wxString(), W(dir.File("missing")), wxString("relative/run")}) {
            const wxString chosen = ChooseInstanceFolder(runtimeDir, W(dir.File("tmp")), me);
            if (c.usable) {
                EXPECT_EQ(chosen, W(own));
                EXPECT_EQ(Mode(own), 0700);
            } else {
                EXPECT_TRUE(chosen.empty()) << chosen;
            }
        }
    }
    // A runtime folder of another user is not taken.
    EXPECT_NE(ChooseInstanceFolder(W(runtime), W(dir.File("tmp")), me + 1), W(runtime));
}

TEST(OrgInstanceHandOff, SenderMakesTheNameAbsoluteWithoutExpandingIt)
{
    const wxString cwd = W("/home/örgler/Orgeln");
    const struct {
        const char* argument;
        const char* sent;
    } cases[] = {
        {"", ""},
        {"Orgel Grün.disp", "/home/örgler/Orgeln/Orgel Grün.disp"},
        {"../Andere/./Kirche.organ", "/home/örgler/Andere/Kirche.organ"},
        {"$HOME/x.disp", "/home/örgler/Orgeln/$HOME/x.disp"},
        {"/abs/${USER}.disp", "/abs/${USER}.disp"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HandOffPath(W(c.argument), cwd), W(c.sent)) << c.argument;
}

TEST(OrgInstanceHandOff, ReceiverDecodesOnlyWholeAbsoluteUtf8Names)
{
    using namespace std::string_literals;
    const struct {
        const char* what;
        std::string bytes;
        const char* path;
    } cases[] = {
        {"zero-terminated", "/o/Orgel Gr\xC3\xBCn.disp\0"s, "/o/Orgel Grün.disp"},
        {"without the zero", "/o/a.disp"s, "/o/a.disp"},
        {"empty text", "\0"s, ""},
        {"nothing", ""s, ""},
        {"relative", "a.disp\0"s, ""},
        {"zero inside", "/o/a\0/b.disp\0"s, ""},
        {"two zeros", "/o/a.disp\0\0"s, ""},
        {"broken UTF-8", "/o/\xC3(.disp\0"s, ""},
        {"too long", "/" + std::string(5000, 'a'), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeHandOffPayload(c.bytes.data(), c.bytes.size()), W(c.path)) << c.what;
}

namespace {

// The program's other start, in the folder `cwd`.
ChildProcess Helper(std::vector<std::string> args, const std::string& cwd)
{
    args.insert(args.begin(), PELMORA_INSTANCE_HELPER);
    return ChildProcess(args, cwd);
}

// A user of its own: HOME and XDG_RUNTIME_DIR (0700) in a temporary folder.
class HandOffGuiThreads : public ::testing::Test {
protected:
    void SetUp() override
    {
        PELMORA_REQUIRE_GUI();
        runtime = dir.File("run");
        ::mkdir(runtime.c_str(), 0700);
        work = dir.File("Wörk");
        ::mkdir(work.c_str(), 0700);
        Save("HOME", dir.Path());
        Save("XDG_RUNTIME_DIR", runtime);
    }
    void TearDown() override
    {
        for (const auto& [name, value] : saved) {
            if (value.first)
                ::setenv(name.c_str(), value.second.c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }
    void Save(const std::string& name, const std::string& value)
    {
        const char* old = std::getenv(name.c_str());
        saved.push_back({name, {old != nullptr, old ? old : ""}});
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    // This process as the first instance, collecting what it is handed.
    void BecomeFirst(bool withHandler = true)
    {
        ASSERT_EQ(InstanceFolder(), W(runtime));
        ASSERT_FALSE(link.IsAnotherRunning(W(runtime)));
        ASSERT_TRUE(link.StartServer());
        if (withHandler)
            link.SetOpenHandler([this](const wxString& path, OrgInstanceLink::Request request) {
                if (link.Take(request))
                    received.push_back(path);
            });
    }
    std::string SocketPath() const { return std::string(OrgInstanceLink::SocketPath(W(runtime)).utf8_str()); }

    TempDir dir;
    std::string runtime, work;
    std::vector<std::pair<std::string, std::pair<bool, std::string>>> saved;
    OrgInstanceLink link;
    std::vector<wxString> received;
};

} // namespace

TEST_F(HandOffGuiThreads, SecondStartHandsTheAbsoluteNameOverAndEnds)
{
    BecomeFirst();
    EXPECT_EQ(Mode(runtime), 0700);
    EXPECT_EQ(Mode(SocketPath()) & 077, 0) << "the socket is the user's alone";

    ChildProcess second = Helper({"send", "10000", "Orgel Grün.disp"}, work);
    ASSERT_TRUE(PumpEventsUntil([&] { return second.Exited() && !received.empty(); }));
    EXPECT_EQ(second.ExitCode(), 0);
    EXPECT_EQ(second.Output(), "waiting\ndelivered\n");
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], W(work + "/Orgel Grün.disp"));

    // Without an argument the second start ends too, and nothing is opened.
    ChildProcess bare = Helper({"send", "10000"}, work);
    ASSERT_TRUE(PumpEventsUntil([&] { return bare.Exited(); }));
    EXPECT_EQ(bare.ExitCode(), 0);
    EXPECT_EQ(bare.Output(), "delivered\n");
    EXPECT_EQ(received.size(), 1u);
}

TEST_F(HandOffGuiThreads, ASecondStartIsAnsweredWhileTheFirstIsBusyAndWaitsUntilItsFileOpens)
{
    // The first start still building its engine (this thread busy, no event
    // handled) and without a frame: the second start hears at once that its
    // request is there, and then waits past its time for the file to open.
    // It ended with status 0 at once, and an end during the start-up then
    // dropped the file although the start had said nothing of it.
    BecomeFirst(false);
    ChildProcess early = Helper({"send", "300", "früh.disp"}, work);
    ASSERT_TRUE(PollUntil([&] { return early.Exited() || early.Output() == "waiting\n"; }, 20000));
    ASSERT_FALSE(early.Exited()) << early.Output();
    // Without a name there is nothing to wait for.
    ChildProcess bare = Helper({"send", "300"}, work);
    ASSERT_TRUE(PollUntil([&] { return bare.Exited(); }, 20000));
    EXPECT_EQ(bare.Output(), "delivered\n");
    ASSERT_TRUE(PumpUntilSettled());
    EXPECT_TRUE(received.empty());
    EXPECT_FALSE(early.Exited()) << early.Output();

    // The frame exists: the name comes, once, and its start hears of it.
    link.SetOpenHandler([this](const wxString& path, OrgInstanceLink::Request request) {
        if (link.Take(request))
            received.push_back(path);
    });
    ASSERT_TRUE(PumpEventsUntil([&] { return !received.empty() && early.Exited(); }));
    ASSERT_TRUE(PumpUntilSettled());
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], W(work + "/früh.disp"));
    EXPECT_EQ(early.ExitCode(), 0);
    EXPECT_EQ(early.Output(), "waiting\ndelivered\n");
}

TEST_F(HandOffGuiThreads, AnEndingInstanceRefusesSoThatTheSecondStartOpensItsOwn)
{
    BecomeFirst();
    link.SetOpenHandler(nullptr);
    ChildProcess late = Helper({"send", "10000", "late.disp"}, work);
    ASSERT_TRUE(PumpEventsUntil([&] { return late.Exited(); }));
    EXPECT_EQ(late.ExitCode(), 0);
    EXPECT_EQ(late.Output(), "refused\n");
    ASSERT_TRUE(PumpUntilSettled());
    EXPECT_TRUE(received.empty());
}

TEST_F(HandOffGuiThreads, OnlyTheTopicOpenIsAccepted)
{
    BecomeFirst();
    for (const auto& [topic, accepted] : {std::pair{"open", 1}, {"Open", 0}, {"x", 0}, {"", 0}}) {
        ChildProcess client = Helper({"topic", topic}, work);
        ASSERT_TRUE(PumpEventsUntil([&] { return client.Exited(); }));
        EXPECT_EQ(client.ExitCode(), accepted) << "topic \"" << topic << "\"";
    }
    EXPECT_TRUE(received.empty());
}

TEST_F(HandOffGuiThreads, LockAndSocketOfAKilledInstanceDoNotStopTheNextStart)
{
    {
        ChildProcess killed = Helper({"serve"}, work);
        ASSERT_EQ(killed.FirstLine(), "ready");
        killed.Stop(SIGKILL);
    }
    ASSERT_EQ(Mode(SocketPath()) >= 0, true) << "the killed instance left its socket";
    BecomeFirst();
    ChildProcess second = Helper({"send", "10000", "danach.disp"}, work);
    ASSERT_TRUE(PumpEventsUntil([&] { return second.Exited() && !received.empty(); }));
    EXPECT_EQ(received.at(0), W(work + "/danach.disp"));
}

TEST_F(HandOffGuiThreads, AnInstanceThatDoesNotAnswerEndsTheWaitAtTheDeadline)
{
    // The lock is held, but the socket only listens and never answers.
    ASSERT_FALSE(link.IsAnotherRunning(W(runtime)));
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", SocketPath().c_str());
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);

    ChildProcess second = Helper({"send", "300", "hangs.disp"}, work);
    EXPECT_TRUE(PumpEventsUntil([&] { return second.Exited(); }, 8000));
    // Nothing was handed over: not a success.
    EXPECT_EQ(second.ExitCode(), 1);
    EXPECT_EQ(second.Output(), "");
    ::close(listener);
}

namespace {

// What the handler was given, left for the test to take or not.
struct HandedOver {
    wxString path;
    OrgInstanceLink::Request request;
};

} // namespace

TEST_F(HandOffGuiThreads, AStartIsToldAsItsFileOpensAndOneThatIsGoneHasNothingOpened)
{
    // The GUI thread held past the start's time (a box, a load): the start
    // gave up and said that its file was not opened, although the program
    // was only busy. Now it is told at once that the request is there.
    BecomeFirst(false);
    std::vector<HandedOver> handed;
    link.SetOpenHandler([&handed](const wxString& path, OrgInstanceLink::Request request) {
        handed.push_back({path, request});
    });

    // Killed while it waits: its file is not opened.
    ChildProcess killed = Helper({"send", "300", "spät.disp"}, work);
    ASSERT_TRUE(PumpEventsUntil([&] {
        return killed.Exited() || (killed.Output() == "waiting\n" && !handed.empty());
    }));
    ASSERT_FALSE(killed.Exited()) << killed.Output();
    EXPECT_EQ(handed[0].path, W(work + "/spät.disp"));
    killed.Stop(SIGKILL);
    EXPECT_FALSE(link.Take(handed[0].request)) << "nobody waits for it";

    // A start still waiting hears of it as its file opens, not before.
    ChildProcess waits = Helper({"send", "300", "jetzt.disp"}, work);
    ASSERT_TRUE(PumpEventsUntil([&] {
        return waits.Exited() || (waits.Output() == "waiting\n" && handed.size() == 2);
    }));
    ASSERT_TRUE(PumpUntilSettled());
    EXPECT_FALSE(waits.Exited()) << waits.Output();
    EXPECT_TRUE(link.Take(handed[1].request));
    ASSERT_TRUE(PollUntil([&] { return waits.Exited(); }, 20000));
    EXPECT_EQ(waits.ExitCode(), 0);
    EXPECT_EQ(waits.Output(), "waiting\ndelivered\n");
}

TEST_F(HandOffGuiThreads, ALaterStartTakesThePlaceOfOneThatWaits)
{
    BecomeFirst(false);
    std::vector<HandedOver> handed;
    link.SetOpenHandler([&handed](const wxString& path, OrgInstanceLink::Request request) {
        handed.push_back({path, request});
    });
    // Its standard error joins its output.
    ChildProcess earlier({"sh", "-c", "exec \"$0\" \"$@\" 2>&1", PELMORA_INSTANCE_HELPER, "send",
                          "20000", "erst.disp"},
                         work);
    ASSERT_TRUE(PumpEventsUntil([&] { return earlier.Exited() || !handed.empty(); }));
    ChildProcess later = Helper({"send", "20000", "dann.disp"}, work);
    ASSERT_TRUE(PumpEventsUntil([&] { return earlier.Exited() && handed.size() == 2; }));
    EXPECT_EQ(earlier.ExitCode(), 1);
    EXPECT_EQ(earlier.Output(), "waiting\nPelmora took a later file in place of " + work +
                                    "/erst.disp; it was not opened.\n");
    EXPECT_FALSE(link.Take(handed[0].request));
    EXPECT_TRUE(link.Take(handed[1].request));
    ASSERT_TRUE(PollUntil([&] { return later.Exited(); }, 20000));
    EXPECT_EQ(later.ExitCode(), 0);
    EXPECT_EQ(later.Output(), "waiting\ndelivered\n");
}

TEST_F(HandOffGuiThreads, AnEndBeforeTheFileOpensRefusesTheStartThatWaits)
{
    // Also during the start-up: the start had been told that its file was
    // taken, and the end dropped it.
    for (const bool started : {true, false}) {
        SCOPED_TRACE(started ? "main window up" : "during the start-up");
        OrgInstanceLink first;
        ASSERT_FALSE(first.IsAnotherRunning(W(runtime)));
        ASSERT_TRUE(first.StartServer());
        std::vector<HandedOver> handed;
        if (started)
            first.SetOpenHandler([&handed](const wxString& path, OrgInstanceLink::Request request) {
                handed.push_back({path, request});
            });
        ChildProcess waits = Helper({"send", "20000", "Ende.disp"}, work);
        ASSERT_TRUE(PumpEventsUntil([&] {
            return waits.Exited() || (waits.Output() == "waiting\n" && handed.size() == (started ? 1u : 0u));
        }));
        first.SetOpenHandler(nullptr);
        ASSERT_TRUE(PollUntil([&] { return waits.Exited(); }, 20000));
        EXPECT_EQ(waits.ExitCode(), 0);
        EXPECT_EQ(waits.Output(), "waiting\nrefused\n") << "it opens a window of its own";
        if (started)
            EXPECT_FALSE(first.Take(handed[0].request));
    }
}

TEST_F(HandOffGuiThreads, ConnectionsThatSendNothingDoNotHoldARequestBack)
{
    // One connection was served at a time, each allowed 2 s for its request:
    // twenty idle ones made a real start wait past its time.
    BecomeFirst();
    std::vector<int> idle;
    for (int i = 0; i < 20; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", SocketPath().c_str());
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
            idle.push_back(fd);
        else
            ::close(fd);
    }
    ASSERT_GE(idle.size(), 10u);
    ChildProcess second = Helper({"send", "5000", "durch.disp"}, work);
    ASSERT_TRUE(PumpEventsUntil([&] { return second.Exited() && !received.empty(); }, 20000));
    EXPECT_EQ(second.ExitCode(), 0);
    EXPECT_EQ(second.Output(), "waiting\ndelivered\n");
    EXPECT_EQ(received.at(0), W(work + "/durch.disp"));
    for (const int fd : idle)
        ::close(fd);
}
