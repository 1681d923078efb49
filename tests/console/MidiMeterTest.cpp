// The MIDI activity meter: its pictures tick by tick over a MIDI manager's
// state that the test sets, its styles and menu, where it paints, and its
// reading of the counters and flags while other threads write them.
#include "console/MidiMeter.h"

#include "model/OrgFrameLink.h"
#include "foundation/OrgConfig.h"
#include "support/TestGui.h"
#include "support/TestSettings.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/menu.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// `actions` followed by `quiet` ticks without traffic.
template <typename A> std::vector<A> operator+(std::vector<A> actions, int quiet)
{
    // Appends `quiet` value-initialised actions; for the test's Action enum that is Nothing, its
    // first value, so `std::vector<Action>(1, Overrun) + 11` yields 12 steps, one Overrun and
    // eleven Nothing, matching the 12-letter expected strings.
    actions.insert(actions.end(), static_cast<size_t>(quiet), A{});
    return actions;
}

class MenuLink : public OrgFrameLink {
public:
    void SetModified(bool, bool) override {}
    void CreateEnclosureMeters() override {}
    // Records each posted id in order instead of acting on it, so a test can check which menu
    // picks reach the frame link and which stay inside the meter.
    void PostMenuCommand(int id) override { posted.push_back(id); }
    std::vector<int> posted;
};

// A MIDI manager's state as the meter reads it.
struct FakeManager {
    std::atomic<uint8_t> in{0};
    std::atomic<uint8_t> out{0};
    std::atomic<bool> overrun{false};
    std::atomic<bool> timeout{false};
    std::atomic<bool> jam{false};
    // The view points at this object's atomics rather than copying them, so the meter sees every
    // later change and can reset the flags; it must not outlive the FakeManager. A count of 0 for
    // `inputs` or `outputs` is what the "nothing open" case shows as off.
    MidiActivity View(int inputs, int outputs)
    {
        MidiActivity view;
        view.openInputs = inputs;
        view.openOutputs = outputs;
        view.inputCounter = &in;
        view.outputCounter = &out;
        view.overrun = &overrun;
        view.timeout = &timeout;
        view.jam = &jam;
        return view;
    }
};

// Meters are created as children of `frame` and never deleted by the tests; deleting the frame in
// TearDown destroys them. The link is cleared before that delete, in the reverse order of SetUp.
class MidiMeterGui : public ::testing::Test {
protected:
    void SetUp() override
    {
        PELMORA_REQUIRE_GUI();
        settings.Open();
        frame = new wxFrame(nullptr, wxID_ANY, "MIDI");
        SetOrgFrameLink(&link);
    }
    void TearDown() override
    {
        SetOrgFrameLink(nullptr);
        delete frame;
    }
    // The input side's picture after each of `n` evaluations, as a letter:
    // O off, E error, I idle, A active, W warning.
    static char InLetter(const MidiMeter& m)
    {
        // Compares picture pointers by identity, so '?' means the meter shows a picture that is
        // none of the five members.
        if (m.shownIn == m.inOff)
            return 'O';
        if (m.shownIn == m.inError)
            return 'E';
        if (m.shownIn == m.inIdle)
            return 'I';
        if (m.shownIn == m.inActive)
            return 'A';
        if (m.shownIn == m.inWarning)
            return 'W';
        return '?';
    }
    static char OutLetter(const MidiMeter& m)
    {
        if (m.shownOut == m.outOff)
            return 'O';
        if (m.shownOut == m.outIdle)
            return 'I';
        if (m.shownOut == m.outActive)
            return 'A';
        return '?';
    }

    TestSettings settings;
    wxFrame* frame = nullptr;
    MenuLink link;
};

TEST_F(MidiMeterGui, ShowsOpenPortsTrafficErrorsAndJams)
{
    MidiMeter* meter = new MidiMeter(frame, wxID_ANY);
    EXPECT_EQ(meter->GetSize(), wxSize(32, 24));
    // Each step: what the MIDI side did before the tick, then the pictures.
    enum Action { Nothing, CountIn, CountOut, CountBoth, Overrun, Timeout, Jam, NoManager };
    const struct {
        const char* what;
        int inputs;
        int outputs;
        std::vector<Action> actions;
        const char* in;
        const char* out;
    } cases[] = {
        {"no manager", 1, 1, {NoManager, NoManager}, "OO", "OO"},
        {"idle", 1, 1, {Nothing, Nothing, Nothing}, "III", "III"},
        {"busy input blinks every 2 ticks, idle within 2 after",
         1,
         0,
         {CountIn, CountIn, CountIn, CountIn, CountIn, CountIn, Nothing, Nothing, Nothing},
         "AAIIAAIII",
         "OOOOOOOOO"},
        {"busy output", 0, 1, {CountOut, CountOut, CountOut, Nothing, Nothing}, "OOOOO", "AAIII"},
        // The error stays for the 10 ticks after the one that found it.
        {"overrun", 1, 1, std::vector<Action>(1, Overrun) + 11, "EEEEEEEEEEEI", "IIIIIIIIIIII"},
        {"time-out", 1, 1, std::vector<Action>(1, Timeout) + 11, "EEEEEEEEEEEI", "IIIIIIIIIIII"},
        // The warning for the 2 after.
        {"jam", 1, 1, {Jam, Nothing, Nothing, Nothing}, "WWWI", "IIII"},
        {"nothing open", 0, 0, {CountBoth, Overrun, Jam, CountBoth}, "OOOO", "OOOO"},
    };
    // One meter serves every case, so whatever a case leaves behind (a running error or warning, a
    // blink phase) must be cleared before the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeManager manager;
        // Start from a settled idle state.
        MidiActivity settled = manager.View(1, 1);
        // Four evaluations with one input and one output open and no traffic bring the meter back
        // to idle on both sides before the case's own view is used.
        for (int i = 0; i < 4; ++i)
            meter->Evaluate(&settled);
        // Zeroing these fields makes every case start from the same values, whatever the previous
        // case left in them.
        meter->inTimeMs = 0;
        meter->outTimeMs = 0;
        const MidiActivity view = manager.View(c.inputs, c.outputs);
        std::string in;
        std::string out;
        for (Action a : c.actions) {
            if (a == CountIn || a == CountBoth)
                manager.in.fetch_add(1);
            if (a == CountOut || a == CountBoth)
                manager.out.fetch_add(1);
            if (a == Overrun)
                manager.overrun = true;
            if (a == Timeout)
                manager.timeout = true;
            if (a == Jam)
                manager.jam = true;
            // NoManager passes nullptr, which the first case expects to show as off on both sides.
            meter->Evaluate(a == NoManager ? nullptr : &view);
            in += InLetter(*meter);
            out += OutLetter(*meter);
        }
        EXPECT_EQ(in, c.in);
        EXPECT_EQ(out, c.out);
        // With an input open the meter takes each flag it reads, so all three are false again;
        // with no input open they stay set, as in "nothing open", and the check is skipped.
        if (c.inputs > 0) {
            EXPECT_FALSE(manager.overrun.load());
            EXPECT_FALSE(manager.timeout.load());
            EXPECT_FALSE(manager.jam.load());
        }
    }
    // Without a manager in the program the real tick shows both sides off.
    meter->Tick();
    EXPECT_EQ(InLetter(*meter), 'O');
    EXPECT_EQ(OutLetter(*meter), 'O');
}

TEST_F(MidiMeterGui, StylesAreStoredAndChosenFromItsMenu)
{
    MidiMeter* meter = new MidiMeter(frame, wxID_ANY);
    EXPECT_EQ(meter->GetStyle(), 2) << "LED unless the setting says otherwise";
    meter->SetStyle(1);
    EXPECT_EQ(settings.Store().Entries()["MidiMeterType"], "1");
    MidiMeter* second = new MidiMeter(frame, wxID_ANY);
    EXPECT_EQ(second->GetStyle(), 1);
    // 5 is outside the three styles: the meter falls back to 2 and stores that both in the config
    // and in the settings.
    meter->SetStyle(5);
    EXPECT_EQ(meter->GetStyle(), 2);
    EXPECT_EQ(g_orgConfig->GetMidiMeterType(), 2);
    EXPECT_EQ(settings.Store().Entries()["MidiMeterType"], "2");

    // Sends the menu event through the meter's own handler, as picking an item from its popup menu
    // would.
    auto choose = [meter](int id) {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(meter);
        meter->GetEventHandler()->ProcessEvent(event);
    };
    for (int style : {0, 1, 2}) {
        meter->SetStyle(style);
        wxMenu* menu = meter->BuildMenu();
        // The three style items have consecutive ids from MenuAnalog, and only the one for the
        // current style is checked.
        for (int s = 0; s < 3; ++s)
            EXPECT_EQ(menu->IsChecked(MidiMeter::MenuAnalog + s), s == style);
        delete menu;
    }
    choose(MidiMeter::MenuDigital);
    EXPECT_EQ(meter->GetStyle(), 1);
    choose(MidiMeter::MenuLed);
    EXPECT_EQ(g_orgConfig->GetMidiMeterType(), 2);
    // Ids that are not the meter's items neither change the style nor reach the link.
    choose(1000);
    choose(1006);
    EXPECT_TRUE(link.posted.empty());
    EXPECT_EQ(meter->GetStyle(), 2);
    choose(MidiMeter::MenuLog);
    choose(MidiMeter::MenuSetup);
    // Log and Setup are not handled by the meter itself; each is forwarded to the link in the
    // order chosen.
    EXPECT_EQ(link.posted, (std::vector<int>{6078, 7286}));
}

TEST_F(MidiMeterGui, PaintsEachSideWhereItsStyleWantsIt)
{
    MidiMeter* meter = new MidiMeter(frame, wxID_ANY);
    FakeManager manager;
    const MidiActivity view = manager.View(1, 1);
    const struct {
        int style;
        wxPoint in;
        wxPoint out;
    } cases[] = {{1, {4, 12}, {15, 12}}, {2, {20, 2}, {20, 12}}};
    for (const auto& c : cases) {
        meter->SetStyle(c.style);
        meter->Evaluate(&view);
        wxBitmap bitmap(32, 24);
        {
            // The DC's scope ends before ConvertToImage so that the bitmap is no longer selected
            // into it when read.
            wxMemoryDC dc(bitmap);
            meter->Draw(dc);
        }
        const wxImage painted = bitmap.ConvertToImage();
        // The centre pixel of each picture is its own colour.
        const wxImage in = meter->shownIn->ConvertToImage();
        const wxImage out = meter->shownOut->ConvertToImage();
        // The input picture's centre is used for both sides, so the two pictures are taken to be
        // the same size.
        const int cx = in.GetWidth() / 2;
        const int cy = in.GetHeight() / 2;
        EXPECT_EQ(painted.GetRed(c.in.x + cx, c.in.y + cy), in.GetRed(cx, cy)) << c.style;
        EXPECT_EQ(painted.GetGreen(c.in.x + cx, c.in.y + cy), in.GetGreen(cx, cy)) << c.style;
        EXPECT_EQ(painted.GetBlue(c.out.x + cx, c.out.y + cy), out.GetBlue(cx, cy)) << c.style;
        EXPECT_EQ(painted.GetGreen(c.out.x + cx, c.out.y + cy), out.GetGreen(cx, cy)) << c.style;
    }
}

TEST(MidiMeterGuiThreads, ReadsAndTakesTheFlagsWhileMidiThreadsSetThem)
{
    PELMORA_REQUIRE_GUI();
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "MIDI");
    MidiMeter* meter = new MidiMeter(frame, wxID_ANY);
    FakeManager manager;
    const MidiActivity view = manager.View(1, 1);
    std::atomic<bool> stop{false};
    std::atomic<int> set{0};
    // Writes as a MIDI thread would: both counters on every pass, and on every 64th pass the
    // overrun and jam flags, counting each such pass in `set`.
    std::thread midi([&] {
        for (int i = 0; !stop.load(); ++i) {
            manager.in.fetch_add(1, std::memory_order_relaxed);
            manager.out.fetch_add(1, std::memory_order_relaxed);
            if (i % 64 == 0) {
                manager.overrun.store(true, std::memory_order_relaxed);
                manager.jam.store(true, std::memory_order_relaxed);
                set.fetch_add(1);
            }
        }
    });
    int errors = 0;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Runs until the flags have been set at least 20 times and at least one evaluation showed the
    // error picture, or 10 s have passed, whichever comes first.
    while ((set.load() < 20 || errors == 0) && std::chrono::steady_clock::now() < limit) {
        meter->Evaluate(&view);
        errors += meter->shownIn == meter->inError ? 1 : 0;
    }
    stop = true;
    midi.join();
    EXPECT_GT(errors, 0);
    // Deleted only after the join, since the thread's captured `manager` and the meter's view must
    // stay alive until it stops; the meter goes with the frame.
    delete frame;
}

} // namespace
