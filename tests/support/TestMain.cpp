// The main of every test program: initialises wxWidgets once (with the GUI when a
// display is there, as under xvfb-run) and puts the program's global state back
// before each test.
#ifndef PELMORA_TEST_WITHOUT_GUI
#include "app/OrgAppHooks.h"
#endif
#include "platform/OrgGlobals.h"
#include "platform/AlsaPcm.h"
#include "platform/AudioOutputApi.h"
#include "support/ScriptedPrompt.h"
#include "support/TestGui.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include <clocale>
#include <dlfcn.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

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
           "leak:libgdk_pixbuf\n"
           // A third-party effect plug-in the editor test opens, kept mapped
           // by the test so that its leaks are told apart from ours, and the
           // GL and X extension libraries its editor draws with.
           "leak:DragonflyPlateReverb-vst.so\n"
           "leak:libGLX\n"
           "leak:libGL.so\n"
           "leak:libGLdispatch\n"
           "leak:_dri.so\n"
           "leak:libglapi\n"
           "leak:libXext\n"
           "leak:libXrandr\n"
           "leak:libXrender\n"
           // RtMidi's JACK ports make their ring before they open their client
           // and keep it when the open fails (no server any more). We make no
           // JACK ring of our own.
           "leak:jack_ringbuffer_create\n";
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

// The machine every test sees unless it installs its own audio double: no
// output device on any audio system.
// Nor any device of the own ALSA output.
class NoAlsaDevices final : public AlsaBackend {
public:
    std::unique_ptr<AlsaDeviceHints> DeviceHints() override { return std::make_unique<NoHints>(); }
    std::unique_ptr<AlsaPcm> OpenPlayback(const std::string&, bool, bool, int& error) override
    {
        error = -ENODEV;
        return nullptr;
    }

private:
    class NoHints final : public AlsaDeviceHints {
    public:
        bool Load() override { return true; }
        size_t Count() const override { return 0; }
        std::optional<std::string> Get(size_t, const char*) override { return std::nullopt; }
    };
};

class NoAudioDevices final : public AudioOutputApi {
public:
    unsigned DeviceCount() override { return 0; }
    AudioDeviceInfo DeviceInfo(unsigned) override
    {
        throw RtAudioError("no such device", RtAudioError::INVALID_USE);
    }
    unsigned OpenStream(const AudioStreamRequest&, RtAudioCallback, void*) override
    {
        throw RtAudioError("no such device", RtAudioError::INVALID_USE);
    }
    void StartStream() override {}
    void AbortStream() override {}
    void CloseStream() override {}
};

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

#ifndef PELMORA_TEST_WITHOUT_GUI
// A GUI application object that does nothing by itself; tests drive it.
class TestApp : public wxApp {
public:
    bool OnInit() override { return true; }
};
#endif

// Starting GTK costs most of a test process's run time, and CTest runs every test
// in a process of its own. So the GUI is started only where a test may need it:
// for a whole test program, for a filter that selects several tests, and for a
// test suite whose name ends in "Gui" (or "GuiThreads", a threaded suite that
// needs windows, or "GuiJackThreads", one that also needs a JACK server). Test discovery needs none.
bool SuiteGetsGui(std::string suite)
{
    // Parameterised suites carry a "Prefix/" before the suite's name.
    suite = suite.substr(suite.rfind('/') + 1);
    auto endsWith = [&suite](const std::string& end) {
        return suite.size() >= end.size() && suite.compare(suite.size() - end.size(), end.size(), end) == 0;
    };
    return endsWith("Gui") || endsWith("GuiThreads") || endsWith("GuiJackThreads");
}

bool WantsGui(int argc, char** argv)
{
    if (const char* force = std::getenv("PELMORA_TEST_GUI"))
        return std::string(force) != "0";
    std::string filter;
    if (const char* env = std::getenv("GTEST_FILTER"))
        filter = env;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.rfind("--gtest_list_tests", 0) == 0)
            return false;
        if (arg.rfind("--gtest_filter=", 0) == 0)
            filter = arg.substr(15);
    }
    if (filter.empty() || filter.find_first_of("*?:-") != std::string::npos)
        return true;
    return SuiteGetsGui(filter.substr(0, filter.find('.')));
}

bool guiStarted = false;

} // namespace

#ifndef PELMORA_TEST_WITHOUT_GUI
// Keys typed and pointer moves made through the display server go to whatever
// window has the keyboard or lies under the pointer, and without a window
// manager that may be another test program's: an Escape typed for one
// dialog cancelled another program's organ load. Suites that type or move the
// pointer get a display of their own from the launcher, by their names; one
// on the display the others share fails here (the input is still sent).
namespace {

bool SuiteHasOwnDisplay(std::string suite)
{
    suite = suite.substr(suite.rfind('/') + 1);
    const auto endsWith = [&suite](const std::string& end) {
        return suite.size() >= end.size() && suite.compare(suite.size() - end.size(), end.size(), end) == 0;
    };
    if (endsWith("InputGui") || endsWith("OwnDisplayGui"))
        return true;
    // "...Dpi<N>Gui"
    const size_t dpi = suite.rfind("Dpi");
    if (dpi == std::string::npos || !endsWith("Gui") || dpi + 3 >= suite.size() - 3)
        return false;
    for (size_t i = dpi + 3; i < suite.size() - 3; ++i)
        if (suite[i] < '0' || suite[i] > '9')
            return false;
    return true;
}

void CheckDisplayInputAllowed(const char* what)
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    if (test == nullptr || SuiteHasOwnDisplay(test->test_suite_name()))
        return;
    ADD_FAILURE() << what << " through the display that other test programs share: "
                  << "name the suite \"...InputGui\" so that it gets a display of its own";
}

template <typename Function> Function NextDefinition(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

// The toolkit's input simulator calls these; the real ones follow.
extern "C" int XTestFakeKeyEvent(struct _XDisplay* display, unsigned int keycode, int press,
                                 unsigned long delay)
{
    using Real = int (*)(struct _XDisplay*, unsigned int, int, unsigned long);
    static const Real real = NextDefinition<Real>("XTestFakeKeyEvent");
    CheckDisplayInputAllowed("A key typed");
    return real != nullptr ? real(display, keycode, press, delay) : 0;
}

extern "C" int XTestFakeButtonEvent(struct _XDisplay* display, unsigned int button, int press,
                                    unsigned long delay)
{
    using Real = int (*)(struct _XDisplay*, unsigned int, int, unsigned long);
    static const Real real = NextDefinition<Real>("XTestFakeButtonEvent");
    CheckDisplayInputAllowed("A click");
    return real != nullptr ? real(display, button, press, delay) : 0;
}

extern "C" int XTestFakeMotionEvent(struct _XDisplay* display, int screen, int x, int y,
                                    unsigned long delay)
{
    using Real = int (*)(struct _XDisplay*, int, int, int, unsigned long);
    static const Real real = NextDefinition<Real>("XTestFakeMotionEvent");
    CheckDisplayInputAllowed("A pointer move");
    return real != nullptr ? real(display, screen, x, y, delay) : 0;
}
#endif

bool TestHasGui()
{
    return guiStarted;
}

std::string TestGuiMissing()
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string suite = test ? test->test_suite_name() : "";
    // Checked even when a batch of suites started the GUI: alone, or under
    // another filter, this suite would get none.
    if (!SuiteGetsGui(suite))
        return "the GUI, which only suites whose names end in \"Gui\" (or \"GuiThreads\", "
               "\"GuiJackThreads\") get: rename suite " + suite;
    if (!guiStarted)
        return std::string("the GUI: run it under a display (xvfb-run)");
    return {};
}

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
    // Decided before InitGoogleTest, which takes the gtest flags out of argv.
    const bool wantsGui = std::getenv("DISPLAY") != nullptr && WantsGui(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);

    // Log messages go to stderr, never to modal boxes, from the start on.
    delete wxLog::SetActiveTarget(new wxLogStderr);

    bool started = false;
#ifndef PELMORA_TEST_WITHOUT_GUI
    if (wantsGui) {
        wxApp::SetInstance(new TestApp);
        started = wxEntryStart(argc, argv);
        if (started)
            wxTheApp->CallOnInit();
    }
#else
    // The engine's own test programs link wxBase alone: no GUI to start.
    (void)wantsGui;
#endif
    guiStarted = started;
    if (!started) {
        // A console application object, and no display to be seen: wxWidgets'
        // GTK module starts GTK whenever it finds a display. Its complaint about
        // the missing display is expected here and not shown.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        wxAppConsole::SetInstance(new wxAppConsole);
        wxLogNull quietInit;
        if (!wxInitialize()) {
            std::fprintf(stderr, "wxWidgets could not be initialised\n");
            return 1;
        }
    }
    // Log messages go to stderr instead of modal boxes.
    delete wxLog::SetActiveTarget(new wxLogStderr);

#ifndef PELMORA_TEST_WITHOUT_GUI
    // The program's own dialogs, as the program installs them at start-up.
    InstallGuiImplementations();
#endif
    SetDefaultAudioApiFactory([](RtAudio::Api) -> std::unique_ptr<AudioOutputApi> {
        return std::make_unique<NoAudioDevices>();
    });
    static NoAlsaDevices noAlsaDevices;
    SetDefaultAlsaBackend(&noAlsaDevices);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ResetListener);
    int result = RUN_ALL_TESTS();

    delete testPrompt;
    testPrompt = nullptr;
#ifndef PELMORA_TEST_WITHOUT_GUI
    if (started)
        wxEntryCleanup();
    else
#endif
        wxUninitialize();
    return result;
}
