// The effect editor dialog with the test plug-in's X11 editor: keys handed to
// the plug-in, idle calls only while its editor is open, the opener's size
// and the plug-in's drawing in the dialog's client area. The drawing is read
// off the screen, where a window of another test on a shared display could
// lie over it, so the suite has a display of its own.
#include "settings/VstEffEditor.h"

#include "sound/VstTestSupport.h"
#include "platform/X11Window.h"
#include "sound/VstHost.h"
#include "support/EventPump.h"
#include "support/TestGui.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/filefn.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using vst_test::TestPlugin;
using vst_test::VariantPath;

long Count(const std::vector<std::string>& log, const std::string& line)
{
    return std::count(log.begin(), log.end(), line);
}

TEST(VstEffEditorOwnDisplayGui, KeysGoToThePluginWhichMayTakeThem)
{
    PELMORA_REQUIRE_GUI();
    vst_test::UseProbe();
    TestPlugin gain(VariantPath("gain"));
    VstHost host;
    ASSERT_EQ(host.LoadEffect(0, VariantPath("gain")), "");
    VstEffEditor editor(nullptr, host.GetEffect(0));
    struct Case {
        int code;
        bool shift, control;
        std::string sent; // character, virtual key, modifiers
        bool taken;
    };
    const Case cases[] = {
        {'A', true, false, "97 0 1", true},
        {WXK_F5, false, true, "344 44 8", false},
        {WXK_PAGEDOWN, false, false, "367 8 0", false},
        {WXK_PAGEUP, false, false, "366 15 0", false},
        {WXK_BACK, false, false, "8 1 0", false},
    };
    for (const Case& c : cases) {
        for (int opcode : {effEditKeyDown, effEditKeyUp}) {
            SCOPED_TRACE(c.sent);
            gain.ClearLog();
            wxKeyEvent key(opcode == effEditKeyDown ? wxEVT_KEY_DOWN : wxEVT_KEY_UP);
            key.m_keyCode = c.code;
            key.SetShiftDown(c.shift);
            key.SetControlDown(c.control);
            key.SetEventObject(&editor);
            editor.ProcessWindowEvent(key);
            EXPECT_EQ(gain.Log(),
                      std::vector<std::string>{"effect " + std::to_string(opcode) + " " + c.sent});
            EXPECT_EQ(key.GetSkipped(), !c.taken) << "a key the plug-in does not take goes on";
        }
    }
    EXPECT_EQ(VstVirtualKey(WXK_NUMPAD7), 31);
    EXPECT_EQ(VstVirtualKey('Q'), 0);
}

TEST(VstEffEditorOwnDisplayGui, IdleCallsRunOnlyWhileTheEditorIsOpenAndClosingEndsThem)
{
    PELMORA_REQUIRE_GUI();
    vst_test::UseProbe();
    TestPlugin gain(VariantPath("gain"));
    VstHost host;
    ASSERT_EQ(host.LoadEffect(0, VariantPath("gain")), "");
    VstPlugin* plugin = host.GetEffect(0);
    {
        VstEffEditor editor(nullptr, plugin);
        EXPECT_EQ(editor.idleTimer->GetInterval(), 100);
        // Three ticks of the idle timer while the editor is not open yet.
        int ticks = 0;
        editor.Bind(
            wxEVT_TIMER,
            [&ticks](wxTimerEvent& event) {
                ++ticks;
                event.Skip();
            },
            editor.idleTimer->GetId());
        ASSERT_TRUE(PumpEventsUntil([&ticks] { return ticks >= 3; }, 5000));
        EXPECT_EQ(Count(gain.Log(), "effect 19 0 0 0"), 0) << "not open yet";
        plugin->editorOpen = true;
        EXPECT_TRUE(
            PumpEventsUntil([&] { return Count(gain.Log(), "effect 19 0 0 0") >= 2; }, 5000));
        gain.ClearLog();
    }
    EXPECT_FALSE(plugin->editorOpen);
    // With the editor its timer went: no tick is left to come.
    PumpUntilSettled();
    EXPECT_EQ(gain.Log(), std::vector<std::string>{"effect 15 0 0 0"})
        << "closed once, no idle after";
}

// The colour at (x, y) of an X11 window, as 0xRRGGBB.
unsigned long PixelAt(unsigned long window, int x, int y)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return ~0ul;
    XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    const unsigned long pixel = image != nullptr ? XGetPixel(image, 0, 0) & 0xFFFFFF : ~0ul;
    if (image != nullptr)
        XDestroyImage(image);
    XCloseDisplay(display);
    return pixel;
}

VstEffEditor* OpenEditor()
{
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* editor = dynamic_cast<VstEffEditor*>(window); editor && editor->IsModal())
            return editor;
    return nullptr;
}

// Opens the editor of `slot` modally; after a few idle ticks asks `done` on
// every tick until it says yes (at most 20 s: the plug-in draws in its own
// time, which a busy machine stretches) and then closes it.
void RunEditor(wxWindow* parent, unsigned slot, const std::function<bool(VstEffEditor&)>& done)
{
    int ticks = 0;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    wxTimer watch;
    watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        VstEffEditor* editor = OpenEditor();
        if (editor == nullptr || ++ticks < 6)
            return;
        if (done(*editor) || std::chrono::steady_clock::now() > giveUp) {
            watch.Stop();
            editor->EndModal(wxID_OK);
        }
    });
    watch.Start(50);
    OpenVstEditor(parent, slot);
}

TEST(VstEffEditorOwnDisplayGui, TheOpenerSizesTheDialogAndThePluginDrawsInIt)
{
    PELMORA_REQUIRE_GUI();
    PELMORA_NEEDS(ToolkitOnX11(), "GTK on X11");
    vst_test::UseProbe();
    TestPlugin gain(VariantPath("gain"));
    TestPlugin plain(VariantPath("no_editor"));
    VstHost host;
    ASSERT_EQ(host.LoadEffect(0, VariantPath("gain")), "");
    ASSERT_EQ(host.LoadEffect(1, VariantPath("no_editor")), "");
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Pelmora");
    frame->Show();

    OpenVstEditor(frame, 1); // returns at once: no editor, no dialog
    EXPECT_EQ(Count(plain.Log(), "effect 14 0 0 0"), 0);
    OpenVstEditor(frame, 2); // an empty slot

    wxSize client;
    unsigned long pixel = 0;
    RunEditor(frame, 0, [&](VstEffEditor& editor) {
        client = editor.GetClientSize();
        pixel = PixelAt(X11WindowId(editor.GTKGetDrawingWindow()), 100, 60);
        return pixel == 0x0080FF;
    });
    EXPECT_EQ(client, wxSize(200, 120));
    EXPECT_EQ(pixel, 0x0080FFul) << "the plug-in's own drawing";
    const std::vector<std::string> log = gain.Log();
    EXPECT_EQ(Count(log, "effect 13 0 0 0"), 1);
    EXPECT_EQ(Count(log, "effect 15 0 0 0"), 1);
    EXPECT_GT(Count(log, "effect 19 0 0 0"), 0);
    EXPECT_FALSE(host.GetEffect(0)->editorOpen);
    frame->Destroy();
    PumpUntilSettled();
}

TEST(VstEffEditorOwnDisplayGui, AnEditorThatKnowsItsSizeOnlyOnceOpenIsOpenedFirstAndAskedAgain)
{
    PELMORA_REQUIRE_GUI();
    PELMORA_NEEDS(ToolkitOnX11(), "GTK on X11");
    vst_test::UseProbe();
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Pelmora");
    frame->Show();
    // Before effEditOpen: no rectangle at all, or one of 0 x 0.
    for (const char* variant : {"size_after_open", "zero_size_until_open"}) {
        SCOPED_TRACE(variant);
        TestPlugin late(VariantPath(variant));
        VstHost host;
        ASSERT_EQ(host.LoadEffect(0, VariantPath(variant)), "");
        late.ClearLog();
        wxSize client;
        unsigned long pixel = 0;
        RunEditor(frame, 0, [&](VstEffEditor& editor) {
            client = editor.GetClientSize();
            pixel = PixelAt(X11WindowId(editor.GTKGetDrawingWindow()), 100, 60);
            return pixel == 0x0080FF;
        });
        EXPECT_EQ(client, wxSize(200, 120)) << "the size it gave once open";
        EXPECT_EQ(pixel, 0x0080FFul) << "the plug-in's own drawing";
        std::vector<std::string> calls = late.Log();
        calls.erase(std::remove(calls.begin(), calls.end(), "effect 19 0 0 0"), calls.end());
        EXPECT_EQ(calls, (std::vector<std::string>{"effect 13 0 0 0", "effect 14 0 0 0",
                                                   "effect 13 0 0 0", "effect 15 0 0 0"}));
        EXPECT_FALSE(host.GetEffect(0)->editorOpen);
    }
    frame->Destroy();
    PumpUntilSettled();
}

// The number of different colours in the top-left `width` x `height` of a
// window.
size_t Colours(unsigned long window, int width, int height)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return 0;
    std::set<unsigned long> seen;
    if (XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), AllPlanes, ZPixmap)) {
        for (int y = 0; y < height; y += 3)
            for (int x = 0; x < width; x += 3)
                seen.insert(XGetPixel(image, x, y) & 0xFFFFFF);
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return seen.size();
}

// Whether the X server tells a client its screen's refresh rate (RandR screen
// information), which the third-party editor reads without checking. The
// server is asked for the extension first: asking a server without it for
// screen information ends this process.
bool ServerGivesScreenInfo()
{
    void* randr = dlopen("libXrandr.so.2", RTLD_NOW | RTLD_LOCAL);
    if (randr == nullptr)
        return false;
    using QueryExtension = int (*)(Display*, int*, int*);
    using GetInfo = void* (*)(Display*, Window);
    using FreeInfo = void (*)(void*);
    auto query = reinterpret_cast<QueryExtension>(dlsym(randr, "XRRQueryExtension"));
    auto get = reinterpret_cast<GetInfo>(dlsym(randr, "XRRGetScreenInfo"));
    auto release = reinterpret_cast<FreeInfo>(dlsym(randr, "XRRFreeScreenConfigInfo"));
    bool gives = false;
    if (Display* display = XOpenDisplay(nullptr)) {
        int eventBase = 0;
        int errorBase = 0;
        if (query != nullptr && get != nullptr && query(display, &eventBase, &errorBase) != 0) {
            void* info = get(display, DefaultRootWindow(display));
            gives = info != nullptr;
            if (info != nullptr && release != nullptr)
                release(info);
        }
        XCloseDisplay(display);
    }
    dlclose(randr);
    return gives;
}

TEST(VstEffEditorOwnDisplayGui, AThirdPartyEditorOpensAtItsOwnSizeAndDraws)
{
    PELMORA_REQUIRE_GUI();
    const char* plate = "/usr/lib/lxvst/DragonflyPlateReverb-vst.so";
    PELMORA_NEEDS(wxFileExists(plate), "the package dragonfly-reverb-vst");
    PELMORA_NEEDS(ToolkitOnX11(), "GTK on X11");
    // The plug-in's editor crashes on an X server without it.
    PELMORA_NEEDS(ServerGivesScreenInfo(), "an X server that gives RandR screen information");
    vst_test::UseProbe();
    // Kept mapped after the host frees it, so that what the plug-in leaks is
    // reported (and suppressed) under its own name; so are the GL libraries
    // that its editor loads at run time.
    ASSERT_NE(dlopen(plate, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE), nullptr);
    for (const char* gl :
         {"libGLX_mesa.so.0", "libglapi.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
        dlopen(gl, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    VstHost host;
    ASSERT_EQ(host.LoadEffect(0, plate), "");
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Pelmora");
    frame->Show();
    wxSize client;
    size_t colours = 0;
    RunEditor(frame, 0, [&](VstEffEditor& editor) {
        client = editor.GetClientSize();
        colours = Colours(X11WindowId(editor.GTKGetDrawingWindow()), client.x, client.y);
        return colours > 8;
    });
    EXPECT_EQ(client, wxSize(675, 345));
    EXPECT_GT(colours, 8u) << "the plug-in's own drawing";
    EXPECT_FALSE(host.GetEffect(0)->editorOpen);
    host.UnloadEffect(0);
    frame->Destroy();
    PumpUntilSettled();
}

} // namespace
