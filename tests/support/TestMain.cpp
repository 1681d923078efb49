// The main of every test program: initialises wxWidgets once (with the GUI when a
// display is there, as under xvfb-run) and puts the program's global state back
// before each test.
#include "foundation/OrgGlobals.h"
#include "support/ScriptedPrompt.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

// Sanitizer defaults, built into every test program so that they hold for test
// discovery too. Leaks inside the system's GUI, font and bus libraries are not
// ours to fix.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libgtk-3\n"
           "leak:libgdk-3\n"
           "leak:libglib-2\n"
           "leak:libgobject-2\n"
           "leak:libgio-2\n"
           "leak:libfontconfig\n"
           "leak:libpango\n"
           "leak:libcairo\n"
           "leak:libharfbuzz\n"
           "leak:libX11\n"
           "leak:libxkbcommon\n"
           "leak:libdbus\n"
           "leak:libatk\n"
           "leak:libgdk_pixbuf\n";
}

extern "C" const char* __lsan_default_options()
{
    return "print_suppressions=0";
}

extern "C" const char* __ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}

namespace {

ScriptedPrompt* testPrompt = nullptr;

class ResetListener : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override
    {
        ResetGlobalState();
        delete testPrompt;
        testPrompt = new ScriptedPrompt;
        SetPrompt(testPrompt);
    }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        SetPrompt(nullptr);
        ResetGlobalState();
    }
};

// A GUI application object that does nothing by itself; tests drive it.
class TestApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

} // namespace

ScriptedPrompt& TestPrompt()
{
    if (!testPrompt) {
        testPrompt = new ScriptedPrompt;
        SetPrompt(testPrompt);
    }
    return *testPrompt;
}

int main(int argc, char** argv)
{
    // Name folding uses the C library's wide-character functions, which need the
    // locale of the environment (C.UTF-8 in the test runs).
    std::setlocale(LC_CTYPE, "");
    ::testing::InitGoogleTest(&argc, argv);

    bool gui = std::getenv("DISPLAY") != nullptr;
    bool started = false;
    if (gui) {
        wxApp::SetInstance(new TestApp);
        started = wxEntryStart(argc, argv);
        if (started)
            wxTheApp->CallOnInit();
    }
    if (!started && !wxInitialize()) {
        std::fprintf(stderr, "wxWidgets could not be initialised\n");
        return 1;
    }
    // Log messages go to stderr instead of modal boxes.
    delete wxLog::SetActiveTarget(new wxLogStderr);

    ::testing::UnitTest::GetInstance()->listeners().Append(new ResetListener);
    int result = RUN_ALL_TESTS();

    delete testPrompt;
    testPrompt = nullptr;
    if (started)
        wxEntryCleanup();
    else
        wxUninitialize();
    return result;
}
