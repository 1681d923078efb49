/*
 * Checks the trace writer: each call appends one CR LF line in UTF-8, stamped with the clock's
 * local time as [YYYY/MM/DD hh:mm:ss.mmm], to the path from SetTraceFilePath or by default to
 * trace.txt in the user folder; a file that cannot be opened loses the line without error.
 */
#include "foundation/OrgTrace.h"
#include "foundation/OrgClock.h"
#include "foundation/OrgConfig.h"

#include "support/FakeClock.h"
#include "support/TempDir.h"
#include "support/TestSettings.h"

#include <gtest/gtest.h>
#include <wx/filefn.h>

TEST(OrgTrace, WritesOneStampedCrLfLinePerCallInUtf8)
{
    TempDir dir;
    SetTraceFilePath(wxString::FromUTF8(dir.File("trace.txt")));
    // The fake clock starts at the time in the first expected line; later lines take whatever
    // local is set to.
    ScopedFakeClock fake;

    WriteTrace("first");
    // Fields run from year to millisecond; 7 milliseconds prints zero-padded as 007.
    fake.clock.local = {2024, 12, 31, 23, 59, 58, 7};
    WriteTrace(wxString::FromUTF8("s\u00e9cond"));

    EXPECT_EQ(TempDir::Read(dir.File("trace.txt")), "[2024/03/05 07:08:09.012] first\r\n"
                                                    "[2024/12/31 23:59:58.007] s\u00e9cond\r\n");
}

TEST(OrgTrace, AnUnopenableFileDropsTheLineSilently)
{
    TempDir dir;
    // A file named blocker stands where the trace file's folder should be, so the write cannot
    // open its file and must leave blocker as it was.
    dir.Write("blocker", "a file where a folder should be");
    SetTraceFilePath(wxString::FromUTF8(dir.File("blocker/trace.txt")));
    WriteTrace("lost");
    EXPECT_EQ(TempDir::Read(dir.File("blocker")), "a file where a folder should be");
}

TEST(OrgTrace, TheFileLivesInTheUserFolder)
{
    TempDir dir;
    TestSettings settings;
    settings.Store().Write("UserPath", wxString::FromUTF8(dir.File("user")));
    settings.Open();
    EXPECT_EQ(TraceFilePath(), wxString::FromUTF8(dir.File("user/trace.txt")));

    ScopedFakeClock fake;
    WriteTrace("made"); // the folder is made when it is missing
    EXPECT_EQ(TempDir::Read(dir.File("user/trace.txt")), "[2024/03/05 07:08:09.012] made\r\n");
}

TEST(OrgTrace, SystemClockReadsAPlausibleLocalTime)
{
    const OrgLocalTime now = GetClock().NowLocal();
    EXPECT_GE(now.year, 2024);
    EXPECT_TRUE(now.month >= 1 && now.month <= 12);
    EXPECT_TRUE(now.day >= 1 && now.day <= 31);
    EXPECT_TRUE(now.hour >= 0 && now.hour <= 23);
    // 60 allows for a leap second.
    EXPECT_TRUE(now.second >= 0 && now.second <= 60);
    EXPECT_TRUE(now.millisecond >= 0 && now.millisecond <= 999);
}
