// The program's event types, their binding, posting through the receiver
// registrations from the GUI thread and from other threads, and the redraw
// notices that reach the console panel as events.
#include "sound/OrgEventReceivers.h"
#include "sound/OrgEvents.h"
#include "combination/CombinationTestSupport.h"
#include "foundation/OrgCommandIds.h"
#include "model/OrgEnclosure.h"
#include "support/RecordingReceiver.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/timer.h>

#include <atomic>
#include <chrono>
#include <initializer_list>
#include <memory>
#include <iterator>
#include <set>
#include <thread>
#include <vector>

using namespace combination_doubles;

namespace {

// All eighteen program event types, so that each can be checked against the others and against the
// framework's.
const wxEventTypeTag<OrgEvent>* const allTypes[] = {
    &EVT_ORG_DRAWSTOP_CHANGED, &EVT_ORG_BUTTON_CHANGED,   &EVT_ORG_ENCLOSURE_CHANGED,
    &EVT_ORG_SPARE,            &EVT_ORG_MIDI_LEARN,       &EVT_ORG_MIDI_LOG,
    &EVT_ORG_AUDIO_LEVELS,     &EVT_ORG_OPEN_FILE,        &EVT_ORG_SETZER_SELECT,
    &EVT_ORG_SETZER_SET,       &EVT_ORG_CRESCENDO_CHANGED, &EVT_ORG_CRESCENDO_APPLY,
    &EVT_ORG_ENCLOSURE_REVERSE, &EVT_ORG_MAIN_VOLUME,     &EVT_ORG_ERROR,
    &EVT_ORG_MIDI_INPUT,       &EVT_ORG_FINETUNE,         &EVT_ORG_SET_TITLE,
};

TEST(OrgEvents, TypesAreDistinctFromEachOtherAndTheFrameworks)
{
    std::set<wxEventType> seen;
    for (const wxEventTypeTag<OrgEvent>* type : allTypes) {
        EXPECT_NE(*type, wxEVT_NULL);
        for (wxEventType framework : std::initializer_list<wxEventType>{
                 wxEVT_THREAD, wxEVT_TIMER, wxEVT_IDLE, wxEVT_ASYNC_METHOD_CALL})
            EXPECT_NE(*type, framework);
        seen.insert(*type);
    }
    // A set no smaller than the array shows that no two program types share a value.
    EXPECT_EQ(seen.size(), std::size(allTypes));
}

// A program event behaves like a command event where that shows: it goes up
// to the parent windows when its receiver does not handle it, and a wait that
// keeps the user's input back (a save's wait) keeps it back too. Its copy,
// which crosses threads, owns its text.
TEST(OrgEvents, CopiesKeepThePayloadAndBehaveLikeCommandEvents)
{
    // The payload uses a 40-character text, a negative int and a wide extra long, so that a clone
    // losing any part of it would show.
    OrgEvent event(EVT_ORG_ENCLOSURE_REVERSE, OrgCmd::EnclosureMeter(2));
    event.SetString(wxString(40, 'p'));
    event.SetInt(-7);
    event.SetExtraLong(1L << 40);
    EXPECT_TRUE(event.ShouldPropagate());
    EXPECT_EQ(event.GetEventCategory(), wxEVT_CATEGORY_USER_INPUT);

    std::unique_ptr<wxEvent> copy(event.Clone());
    auto* same = dynamic_cast<OrgEvent*>(copy.get());
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(same->GetEventType(), EVT_ORG_ENCLOSURE_REVERSE);
    EXPECT_EQ(same->GetId(), OrgCmd::EnclosureMeter(2));
    EXPECT_EQ(same->GetInt(), -7);
    EXPECT_EQ(same->GetExtraLong(), 1L << 40);
    EXPECT_EQ(same->GetString(), wxString(40, 'p'));
    EXPECT_NE(same->GetString().wx_str(), event.GetString().wx_str())
        << "the text is the copy's own";
    EXPECT_TRUE(same->ShouldPropagate());
    EXPECT_EQ(same->GetEventCategory(), wxEVT_CATEGORY_USER_INPUT);
}

// A type is handled only at the ids it is bound to. Open file and MIDI input are bound at 0,
// enclosure reverse across the meter id range with both ends included, and the spare type nowhere.
TEST(OrgEvents, StaticTableEntriesMatchTheirIdsOnly)
{
    const struct {
        const wxEventType& type;
        int id;
        bool handled;
    } cases[] = {
        {EVT_ORG_OPEN_FILE, 0, true},
        {EVT_ORG_OPEN_FILE, 1, false},
        {EVT_ORG_MIDI_INPUT, 0, true},
        {EVT_ORG_MIDI_INPUT, 1, false},
        {EVT_ORG_ENCLOSURE_REVERSE, OrgCmd::EnclosureMeterFirst, true},
        {EVT_ORG_ENCLOSURE_REVERSE, OrgCmd::EnclosureMeterLast, true},
        {EVT_ORG_ENCLOSURE_REVERSE, OrgCmd::EnclosureMeterFirst - 1, false},
        {EVT_ORG_ENCLOSURE_REVERSE, OrgCmd::EnclosureMeterLast + 1, false},
        {EVT_ORG_ENCLOSURE_REVERSE, 0, false},
        {EVT_ORG_SPARE, 0, false},
    };
    for (const auto& c : cases) {
        RecordingReceiver receiver;
        OrgEvent event(c.type, c.id);
        EXPECT_EQ(receiver.ProcessEvent(event), c.handled) << c.id;
        EXPECT_EQ(receiver.calls.size(), c.handled ? 1u : 0u) << c.id;
    }
}

// ---------------------------------------------------------------------------
// Posting on the GUI thread

TEST(OrgEventReceivers, PostWithoutAReceiverIsDropped)
{
    // A post to a target with no receiver, including one whose receiver has just unregistered,
    // returns false and queues nothing.
    for (OrgEventTarget target : {OrgEventTarget::MainFrame, OrgEventTarget::ConsolePanel}) {
        EXPECT_FALSE(PostOrgEvent(target, EVT_ORG_MIDI_INPUT));
        RecordingReceiver gone;
        RegisterEventReceiver(target, &gone);
        UnregisterEventReceiver(target, &gone);
        EXPECT_FALSE(PostOrgEvent(target, EVT_ORG_MIDI_INPUT));
        EXPECT_FALSE(wxAppConsole::GetInstance()->HasPendingEvents());
    }
    // The audio levels post goes to the main frame, so it too fails here.
    EXPECT_FALSE(PostAudioLevels(0x210A0B));
    EXPECT_FALSE(wxAppConsole::GetInstance()->HasPendingEvents());
}

// Posts from the GUI thread are delivered in the order they were posted, each keeping its payload.
// The audio levels value arrives as the event's int.
TEST(OrgEventReceivers, QueuedEventsRunLaterAtTheirReceiverWithTheirPayload)
{
    RecordingReceiver frame;
    RecordingReceiver panel;
    RegisterEventReceiver(OrgEventTarget::MainFrame, &frame);
    RegisterEventReceiver(OrgEventTarget::ConsolePanel, &panel);

    OrgEvent open(EVT_ORG_OPEN_FILE);
    open.SetString("/organs/demo.disp");
    EXPECT_TRUE(PostOrgEvent(OrgEventTarget::MainFrame, open));
    OrgEvent setzer(EVT_ORG_SETZER_SELECT);
    setzer.SetInt(OrgCmd::SetzerPlus10);
    setzer.SetExtraLong(-3);
    EXPECT_TRUE(PostOrgEvent(OrgEventTarget::MainFrame, setzer));
    EXPECT_TRUE(PostAudioLevels(0x210A0B));
    EXPECT_TRUE(PostOrgEvent(OrgEventTarget::ConsolePanel, EVT_ORG_SPARE, 7));
    EXPECT_TRUE(frame.calls.empty()) << "queued, not run inside the post";

    DeliverPendingEvents();
    ASSERT_EQ(frame.calls.size(), 3u);
    EXPECT_EQ(frame.calls[0].type, EVT_ORG_OPEN_FILE);
    EXPECT_EQ(frame.calls[0].text, "/organs/demo.disp");
    EXPECT_EQ(frame.calls[1].value, OrgCmd::SetzerPlus10);
    EXPECT_EQ(frame.calls[1].extra, -3);
    EXPECT_EQ(frame.calls[2].type, EVT_ORG_AUDIO_LEVELS);
    EXPECT_EQ(frame.calls[2].value, 0x210A0B);
    EXPECT_TRUE(panel.calls.empty()) << "EVT_ORG_SPARE is bound by nobody";
    UnregisterEventReceiver(OrgEventTarget::MainFrame, &frame);
    UnregisterEventReceiver(OrgEventTarget::ConsolePanel, &panel);
}

// ProcessOrgEventNow handles the event synchronously and returns false for a null receiver.
// QueueOrgEvent targets one receiver directly and is delivered later.
TEST(OrgEventReceivers, ProcessedAtOnceRunsInsideTheCall)
{
    RecordingReceiver monitor;
    OrgEvent log(EVT_ORG_MIDI_LOG);
    log.SetInt(0x03407F90);
    EXPECT_TRUE(ProcessOrgEventNow(&monitor, log));
    ASSERT_EQ(monitor.calls.size(), 1u);
    EXPECT_EQ(monitor.calls[0].value, 0x03407F90);
    EXPECT_FALSE(ProcessOrgEventNow(nullptr, log));

    RecordingReceiver dialog;
    OrgEvent learn(EVT_ORG_MIDI_LEARN);
    learn.SetInt(0x9040);
    EXPECT_TRUE(QueueOrgEvent(&dialog, learn));
    EXPECT_TRUE(dialog.calls.empty());
    DeliverPendingEvents();
    ASSERT_EQ(dialog.calls.size(), 1u);
    EXPECT_EQ(dialog.calls[0].value, 0x9040);
}

TEST(OrgEventReceivers, QueuedEventsGoAwayWithTheirReceiver)
{
    auto frame = std::make_unique<RecordingReceiver>();
    RegisterEventReceiver(OrgEventTarget::MainFrame, frame.get());
    EXPECT_TRUE(PostOrgEvent(OrgEventTarget::MainFrame, EVT_ORG_ERROR));
    // Unregistering must drop the receiver's queued event; otherwise delivering it after the reset
    // would reach the deleted frame.
    UnregisterEventReceiver(OrgEventTarget::MainFrame, frame.get());
    frame.reset();
    DeliverPendingEvents(); // would reach freed memory if the event stayed queued
    EXPECT_FALSE(wxAppConsole::GetInstance()->HasPendingEvents());
}

// ---------------------------------------------------------------------------
// Posting from other threads

TEST(OrgEventReceiverThreads, TextBuiltOnAnotherThreadArrivesIntactOnTheGuiThread)
{
    RecordingReceiver frame;
    RegisterEventReceiver(OrgEventTarget::MainFrame, &frame);
    const std::string expected(200, 'x');
    // The text is built and freed on the poster thread, yet it arrives whole and is handled on the
    // test thread.
    std::thread poster([&] {
        // Long enough to live on the heap, released right after the post.
        auto text = std::make_unique<wxString>(wxString::FromUTF8(expected.c_str()));
        OrgEvent error(EVT_ORG_ERROR);
        error.SetString(*text);
        EXPECT_TRUE(PostOrgEvent(OrgEventTarget::MainFrame, error));
        text.reset();
    });
    poster.join();
    EXPECT_TRUE(frame.calls.empty());

    DeliverPendingEvents();
    ASSERT_EQ(frame.calls.size(), 1u);
    EXPECT_EQ(frame.calls[0].text.ToStdString(), expected);
    EXPECT_EQ(frame.calls[0].thread, std::this_thread::get_id());
    UnregisterEventReceiver(OrgEventTarget::MainFrame, &frame);
}

TEST(OrgEventReceiverThreads, UnregisteringWaitsForPostsUnderWay)
{
    // The round is repeated 20 times to raise the chance of unregistering in the middle of a post.
    for (int round = 0; round < 20; ++round) {
        auto frame = std::make_unique<RecordingReceiver>();
        RegisterEventReceiver(OrgEventTarget::MainFrame, frame.get());
        std::atomic<int> posted{0};
        std::atomic<int> postedLate{0};
        std::atomic<bool> unregistered{false};
        std::atomic<bool> stop{false};
        std::vector<std::thread> audio;
        for (int t = 0; t < 2; ++t)
            audio.emplace_back([&, t] {
                while (!stop.load()) {
                    // The flag is read before posting, so a post counted as late began after
                    // UnregisterEventReceiver had returned.
                    const bool late = unregistered.load();
                    if (PostAudioLevels(t))
                        (late ? postedLate : posted).fetch_add(1);
                }
            });
        while (posted.load() < 10)
            std::this_thread::yield();
        // Like the frame at exit: unregister, then destroy while posts go on.
        // A post still under way would queue into freed memory.
        UnregisterEventReceiver(OrgEventTarget::MainFrame, frame.get());
        unregistered.store(true);
        frame.reset();
        // The threads keep posting for a while after the frame is destroyed.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        stop.store(true);
        for (std::thread& thread : audio)
            thread.join();
        EXPECT_EQ(postedLate.load(), 0) << "a post begun after unregistering is dropped";
        // Delivery must not reach the freed frame, and nothing may remain queued.
        DeliverPendingEvents();
        EXPECT_FALSE(wxAppConsole::GetInstance()->HasPendingEvents());
    }
}

// ---------------------------------------------------------------------------
// Redraw notices

class RedrawEvents : public CombinationOrgan {
protected:
    // Setting the panel's redraw sink turns redraw notices into events queued to the panel
    // registered here.
    void SetUp() override
    {
        CombinationOrgan::SetUp();
        SetRedrawSink(&PanelRedrawSink());
        RegisterEventReceiver(OrgEventTarget::ConsolePanel, &panel);
    }
    void TearDown() override
    {
        UnregisterEventReceiver(OrgEventTarget::ConsolePanel, &panel);
        CombinationOrgan::TearDown();
    }

    RecordingReceiver panel;
};

// Each kind arrives as its own event type, with the control as target and id 0.
TEST_F(RedrawEvents, EachKindArrivesAsItsTypeCarryingTheControl)
{
    OrgEnclosure enclosure;
    const struct {
        OrgRedrawKind kind;
        OrgControl* control;
        const wxEventType& type;
    } cases[] = {
        {OrgRedrawKind::DrawstopChanged, &Stop(1, 0), EVT_ORG_DRAWSTOP_CHANGED},
        {OrgRedrawKind::ButtonChanged, &General(2), EVT_ORG_BUTTON_CHANGED},
        {OrgRedrawKind::EnclosureChanged, &enclosure, EVT_ORG_ENCLOSURE_CHANGED},
    };
    for (const auto& c : cases)
        PostRedrawNotice(c.kind, c.control);
    EXPECT_TRUE(panel.calls.empty());
    DeliverPendingEvents();
    ASSERT_EQ(panel.calls.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(panel.calls[i].type, cases[i].type) << i;
        EXPECT_EQ(panel.calls[i].target, cases[i].control) << i;
        EXPECT_EQ(panel.calls[i].id, 0) << i;
    }
}

// The first notice is queued before its stop is erased. At delivery it carries no control rather
// than a dangling one, and the same happens once the organ is unloaded.
TEST_F(RedrawEvents, NoticeOfAControlGoneBeforeDeliveryCarriesNoControl)
{
    Stop(1, 1).SetState(true);
    organ->Manuals[1].stops.erase(organ->Manuals[1].stops.begin() + 1); // deleted by the editor
    Stop(2, 0).SetState(true);
    DeliverPendingEvents();
    ASSERT_EQ(panel.calls.size(), 2u);
    EXPECT_EQ(panel.calls[0].target, nullptr);
    EXPECT_EQ(panel.calls[1].target, &Stop(2, 0));

    panel.calls.clear();
    Stop(2, 1).SetState(true);
    theOrgan = nullptr; // unloaded
    DeliverPendingEvents();
    ASSERT_EQ(panel.calls.size(), 1u);
    EXPECT_EQ(panel.calls[0].target, nullptr);
}

TEST_F(RedrawEvents, GeneralRecallQueuesOneEventPerSwitchAndSoundingChange)
{
    // The panel is unregistered while the stops are set up, so the notices from that setup are
    // dropped.
    UnregisterEventReceiver(OrgEventTarget::ConsolePanel, &panel);
    for (int m = 1; m <= 3; ++m)
        for (int i = 0; i < stopsPerManual; i += 2)
            Stop(m, i).SetState(true);
    RegisterEventReceiver(OrgEventTarget::ConsolePanel, &panel);
    EXPECT_FALSE(wxAppConsole::GetInstance()->HasPendingEvents()) << "posts without a panel are dropped";

    OrgGeneral& general = General(0);
    for (int m = 1; m <= 3; ++m)
        general.stopMasks[m] = 0b1010; // every stop flips
    // Recall queues one notice per stop, manual by manual and in stop order.
    general.Recall();
    // Two stops the recall just put off sound again at crescendo step 1.
    Stop(1, 0).SetCrescendoStep(true, 1);
    Stop(3, 2).SetCrescendoStep(true, 1);
    organ->Crescendo.value = 1;
    // Only the two stops whose sounding changed add a notice, and these come after the recall's.
    organ->UpdateAllSounding();

    std::vector<OrgControl*> expected;
    for (int m = 1; m <= 3; ++m)
        for (int i = 0; i < stopsPerManual; ++i)
            expected.push_back(&Stop(m, i));
    expected.push_back(&Stop(1, 0));
    expected.push_back(&Stop(3, 2));
    DeliverPendingEvents();
    ASSERT_EQ(panel.calls.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(panel.calls[i].type, EVT_ORG_DRAWSTOP_CHANGED) << i;
        EXPECT_EQ(panel.calls[i].target, expected[i]) << i;
    }
}

} // namespace
