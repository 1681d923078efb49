// Running another program to its end: its output and exit status, a signal
// that ends it, and the time-out for one that hangs.
#include "platform/ProcessRunner.h"

#include <gtest/gtest.h>

namespace {

TEST(ProcessRunner, ReportsOutputExitSignalAndTimeOut)
{
    const ProcessResult exited = RunProcess({"/bin/sh", "-c", "echo entry; exit 3"}, 5000);
    EXPECT_TRUE(exited.started);
    EXPECT_EQ(exited.output, "entry\n");
    EXPECT_EQ(exited.exitCode, 3);
    EXPECT_EQ(exited.signal, 0);

    const ProcessResult crashed = RunProcess({"/bin/sh", "-c", "echo entry; kill -SEGV $$"}, 5000);
    EXPECT_EQ(crashed.output, "entry\n") << "what it wrote before it ended";
    EXPECT_EQ(crashed.signal, 11);
    EXPECT_EQ(crashed.exitCode, -1);

    const ProcessResult hung = RunProcess({"/bin/sh", "-c", "echo entry; exec sleep 30"}, 300);
    EXPECT_TRUE(hung.timedOut);
    EXPECT_EQ(hung.output, "entry\n");

    EXPECT_FALSE(RunProcess({"/no/such/program"}, 1000).started);
}

} // namespace
