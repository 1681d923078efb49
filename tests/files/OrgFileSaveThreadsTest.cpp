#include "files/DefinitionTestSupport.h"

#include "files/OrgDispWriter.h"
#include "support/FakeClock.h"
#include "support/RecordingBusyFeedback.h"

#include <wx/app.h>
#include <wx/filefn.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace definition_test;

// A running save scripted on the clock: every reading moves time on by 10 ms,
// and the save ends once `duration` ms have passed since the first reading.
class ScriptedWriterClock : public OrgClock {
public:
    ScriptedWriterClock(std::atomic<bool>& saving, int64_t duration)
        : saving_(saving), duration_(duration)
    {
        saving_ = true;
        SetClock(this);
    }
    ~ScriptedWriterClock() override { SetClock(nullptr); }
    int64_t NowMs() const override
    {
        if (start_ < 0)
            start_ = now_;
        else
            now_ += 10;
        if (now_ - start_ >= duration_)
            saving_ = false;
        return now_;
    }

private:
    std::atomic<bool>& saving_;
    int64_t duration_;
    mutable int64_t now_ = 5000000;
    mutable int64_t start_ = -1;
};

class SaveCoordinationThreads : public ParserFixture {
protected:
    void SetUp() override
    {
        ASSERT_EQ(Parse(SmallOrgan({{"ChurchName", "Saves"}})), "");
    }
    void TearDown() override
    {
        SaveDispThread::Join();
        wxAppConsole::GetInstance()->ProcessPendingEvents();
        ParserFixture::TearDown();
    }
    RecordingToolbar toolbar;
};

TEST_F(SaveCoordinationThreads, NoSaveRunningAnswersAtOnce)
{
    RecordingBusyFeedback feedback;
    EXPECT_TRUE(organ->WaitForSave());
    EXPECT_TRUE(feedback.calls.empty()) << "no wait, no input kept back";
    EXPECT_TRUE(toolbar.Texts().empty());
    EXPECT_TRUE(toolbar.Progress().empty());
}

TEST_F(SaveCoordinationThreads, WriterEndingWithinTheWait)
{
    ScriptedWriterClock clock(organ->Saving, 1200);
    EXPECT_TRUE(organ->WaitForSave());
    EXPECT_EQ(toolbar.Texts(), (std::vector<wxString>{"Waiting for save...", ""}));
    const std::vector<int> progress = toolbar.Progress();
    ASSERT_GE(progress.size(), 3u);
    EXPECT_EQ(progress.front(), 0);
    EXPECT_EQ(progress.back(), 24);
    for (size_t i = 1; i < progress.size(); ++i)
        EXPECT_LE(progress[i - 1], progress[i]);
    EXPECT_TRUE(TestPrompt().asked.empty());
}

// A save that outlasts the wait: the new save is dropped, no second writer
// starts, and the user hears of it.
TEST_F(SaveCoordinationThreads, WriterOutlastingTheWaitDropsTheSave)
{
    const std::string target = dir.File("Never.disp");
    const std::string settingsTarget = dir.File("Never.cmb");
    for (int which = 0; which < 2; ++which) {
        SCOPED_TRACE(which == 0 ? "disposition" : "settings");
        toolbar.Clear();
        TestPrompt().asked.clear();
        ScriptedWriterClock clock(organ->Saving, 6000);
        const bool saved = which == 0 ? organ->SaveDisposition(wxString::FromUTF8(target))
                                      : organ->SaveSettings(wxString::FromUTF8(settingsTarget), false);
        EXPECT_FALSE(saved);
        EXPECT_TRUE(organ->Saving); // the scripted writer still runs
        EXPECT_EQ(toolbar.Texts(), (std::vector<wxString>{"Waiting for save...", ""}));
        EXPECT_LE(toolbar.Progress().back(), 100);
        ASSERT_EQ(TestPrompt().asked.size(), 1u);
        EXPECT_EQ(TestPrompt().asked[0].caption, "Error found!");
        EXPECT_FALSE(wxFileExists(wxString::FromUTF8(target)));
        EXPECT_FALSE(wxFileExists(wxString::FromUTF8(settingsTarget)));
        organ->Saving = false;
    }
}

// The user's clicks and keys are kept from every window for the whole wait,
// whichever way it ends, and given back after it.
TEST_F(SaveCoordinationThreads, TheUserInputIsKeptBackForTheWholeWait)
{
    for (const int64_t duration : {200, 6000}) {
        SCOPED_TRACE(duration);
        RecordingBusyFeedback feedback;
        int blockedInside = -1;
        wxAppConsole::GetInstance()->CallAfter([&] { blockedInside = feedback.blocked; });
        ScriptedWriterClock clock(organ->Saving, duration);
        EXPECT_EQ(organ->WaitForSave(), duration < 5000);
        EXPECT_EQ(blockedInside, 1) << "an event handled inside the wait";
        EXPECT_EQ(feedback.calls, (std::vector<std::string>{"block", "/block"}));
        organ->Saving = false;
        TestPrompt().asked.clear();
    }
}

// An event handled inside the wait (the save timer, say) cannot start a save
// of its own under the running one.
TEST_F(SaveCoordinationThreads, SaveAskedForInsideTheWaitIsDropped)
{
    const wxString target = wxString::FromUTF8(dir.File("Nested.cmb"));
    bool nested = true;
    wxAppConsole::GetInstance()->CallAfter([&] { nested = organ->SaveSettings(target, false); });
    ScriptedWriterClock clock(organ->Saving, 200);
    EXPECT_TRUE(organ->WaitForSave());
    EXPECT_FALSE(nested);
    EXPECT_FALSE(wxFileExists(target));
    EXPECT_FALSE(organ->IsWaitingForSave());
}

// Two saves in a row with the real writer: the second waits for the first,
// and both files are complete.
TEST_F(SaveCoordinationThreads, TwoSavesRunOneAfterTheOther)
{
    const std::string first = dir.File("First.disp");
    const std::string second = dir.File("Second.disp");
    ASSERT_TRUE(organ->SaveDisposition(wxString::FromUTF8(first)));
    ASSERT_TRUE(organ->SaveDisposition(wxString::FromUTF8(second)));
    SaveDispThread::Join();
    EXPECT_FALSE(organ->Saving);
    for (const std::string& path : {first, second}) {
        OrgIniFile written;
        ASSERT_TRUE(written.Load(wxString::FromUTF8(path)));
        EXPECT_EQ(written.GetValue("Main", "ChurchName"), "Saves");
    }
}

// The model goes while its writer still runs: its destructor waits for it.
TEST_F(SaveCoordinationThreads, DestroyingTheModelWhileWritingIsClean)
{
    ASSERT_TRUE(organ->SaveDisposition(wxString::FromUTF8(dir.File("Gone.disp"))));
    organ.reset();
    wxAppConsole::GetInstance()->ProcessPendingEvents();
    OrgIniFile written;
    ASSERT_TRUE(written.Load(wxString::FromUTF8(dir.File("Gone.disp"))));
    EXPECT_EQ(written.GetValue("Main", "ChurchName"), "Saves");
}

} // namespace
