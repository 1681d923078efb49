/*
 * Checks that the error log writes one LF-terminated UTF-8 line per report, deletes an old file
 * without a word, and drops reports when it has no usable path. Each test builds a LogFixture,
 * whose log sits in a non-ASCII folder inside a temporary directory. WhileHandling runs the log's
 * hook inside a catch block, so the exception is still being handled when the log looks at it. The
 * last test forks a child that installs the log as a console application's fatal hook and raises
 * SIGSEGV. The parent waits for the child and reads the line it left.
 */
#include "app/OrgErrorLog.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <wx/app.h>

#include <csignal>
#include <new>
#include <stdexcept>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A log in a fresh user folder whose name is not plain ASCII.
struct LogFixture {
    TempDir dir;
    OrgErrorLog log;
    LogFixture()
    {
        // The escaped bytes keep the source ASCII; FromUTF8 carries them into the wxString path
        // unchanged, so the log must write through a non-ASCII path.
        const std::string folder = dir.Path() + "/Benutzer \xC3\x84";
        ::mkdir(folder.c_str(), 0700);
        log.SetPath(OrgErrorLog::PathIn(wxString::FromUTF8(folder.c_str())));
    }
    std::string Read() const { return TempDir::Read(std::string(log.GetPath().utf8_str())); }
    bool Exists() const { return access(log.GetPath().utf8_str(), F_OK) == 0; }
};

// Runs `hook` inside the handler of `thrower`'s exception, as the framework does.
template <class Thrower, class Hook>
void WhileHandling(Thrower thrower, Hook hook)
{
    try {
        thrower();
    } catch (...) {
        // The hook is called only from inside the catch, so the log can see the exception that is
        // still in flight.
        hook();
    }
}

} // namespace

TEST(OrgErrorLog, MainLoopAndUnhandledLinesNameTheException)
{
    struct Case {
        const char* what;
        void (*thrower)();
        bool mainLoop;
        const char* line;
    };
    // Standard exceptions give their what() text, and anything else gives "Unknown exception.".
    // For example, runtime_error("Größe falsch") reported as unhandled becomes "Unhandled
    // exception: Größe falsch\n".
    const Case cases[] = {
        {"bad_alloc", [] { throw std::bad_alloc(); }, true, "Error occured in main loop: std::bad_alloc\n"},
        {"int", [] { throw 42; }, true, "Error occured in main loop: Unknown exception.\n"},
        {"runtime_error", [] { throw std::runtime_error("Größe falsch"); }, false,
         "Unhandled exception: Größe falsch\n"},
        {"string", [] { throw std::string("not an exception"); }, false, "Unhandled exception: Unknown exception.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogFixture f;
        WhileHandling(c.thrower, [&] {
            if (c.mainLoop)
                f.log.OnExceptionInMainLoop();
            else
                f.log.OnUnhandledException();
        });
        EXPECT_EQ(f.Read(), c.line);
    }
}

TEST(OrgErrorLog, ReportsAppendOneLfLineEachWithoutBom)
{
    LogFixture f;
    f.log.AppendErrorLog(wxString::FromUTF8("Unhandled exception: Orgel Grün"));
    WhileHandling([] { throw std::logic_error("zwei"); }, [&] { f.log.OnExceptionInMainLoop(); });
    // The first report already carries its prefix, so AppendErrorLog adds only the newline. The
    // file starts directly with text, with no byte-order mark.
    EXPECT_EQ(f.Read(), "Unhandled exception: Orgel Gr\xC3\xBCn\nError occured in main loop: zwei\n");
}

TEST(OrgErrorLog, DeleteAtStartIsSilentAndNothingIsRecreatedWithoutAReport)
{
    LogFixture f;
    f.log.DeleteSilently(); // missing: nothing to say
    EXPECT_FALSE(f.Exists());
    f.log.AppendErrorLog("old run");
    ASSERT_TRUE(f.Exists());
    // A second log on the same path stands for the next run, which removes what the earlier run
    // left.
    OrgErrorLog next;
    next.SetPath(f.log.GetPath());
    next.DeleteSilently();
    EXPECT_FALSE(f.Exists());
}

TEST(OrgErrorLog, UnwritableOrEmptyPathLosesTheReportQuietly)
{
    // A default-constructed log has no path; both calls must return without writing anything.
    OrgErrorLog none;
    none.AppendErrorLog("nowhere");
    none.OnFatalException();
    LogFixture f;
    OrgErrorLog inMissingFolder;
    inMissingFolder.SetPath(f.dir.File("missing/error.log"));
    inMissingFolder.AppendErrorLog("lost");
    // This checks only that the fixture's own log was never created.
    EXPECT_FALSE(f.Exists());
}

namespace {

// In the child: an application whose fatal hook is the log's, as the program's.
class FatalApp : public wxAppConsole {
public:
    // Holds a reference, so the log must outlive the application; in the child, the fixture stays
    // alive until _exit.
    explicit FatalApp(const OrgErrorLog& log) : log_(log) {}
    void OnFatalException() override { log_.OnFatalException(); }

private:
    const OrgErrorLog& log_;
};

} // namespace

TEST(OrgErrorLog, SegmentationFaultInAChildWritesTheFatalLine)
{
    LogFixture f;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        wxApp::SetInstance(new FatalApp(f.log));
        // Exit code 3 marks a failed install and 4 marks a return from raise. Either one makes
        // WIFSIGNALED false, and the test's message shows which code it was.
        if (!wxHandleFatalExceptions(true))
            _exit(3);
        std::raise(SIGSEGV);
        _exit(4); // the framework's handler aborts after the hook
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(f.Read(), "Fatal exception occured.\n");
}
