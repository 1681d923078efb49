/*
 * Checks the memory figures parsed from /proc texts. Physical use is MemTotal less MemAvailable.
 * Virtual use is VmSize, measured against a given limit or, when the limit is zero, the 47-bit
 * user space. Shares are rounded up to whole percent, and broken fields read as zero.
 */
#include "platform/MemoryStatus.h"

#include "foundation/OrgUtil.h"

#include <gtest/gtest.h>

namespace {
const char* const Meminfo = "MemTotal:        8000000 kB\n"
                            "MemFree:          100000 kB\n"
                            "MemAvailable:    2000000 kB\n"
                            "Buffers:           12345 kB\n";
const char* const SelfStatus = "Name:\tpelmora\nVmPeak:\t 4000000 kB\nVmSize:\t 1048576 kB\nVmRSS:\t 5000 kB\n";
} // namespace

TEST(MemoryStatus, FiguresFromProcTexts)
{
    const MemoryStatus status = ParseMemoryStatus(Meminfo, SelfStatus, 0);
    EXPECT_EQ(status.physicalTotal, 8000000ull * 1024);
    // 8000000 kB total less 2000000 kB available leaves 6000000 kB, which is 75 percent. In bytes
    // that is 6144000000, or 5.72 GiB.
    EXPECT_EQ(status.PhysicalUsedPercent(), 75);
    EXPECT_EQ(FormatByteSize(status.PhysicalUsed()), "5.72 GB");
    // No address-space limit: the 47-bit user space.
    EXPECT_EQ(status.virtualTotal, 1ull << 47);
    EXPECT_EQ(status.VirtualUsed(), 1048576ull * 1024);
    EXPECT_EQ(FormatByteSize(status.VirtualUsed()), "1.00 GB");
    EXPECT_EQ(status.VirtualUsedPercent(), 1) << "a small share rounds up";

    const MemoryStatus limited = ParseMemoryStatus(Meminfo, SelfStatus, 4ull << 30);
    EXPECT_EQ(limited.virtualTotal, 4ull << 30);
    // A 1 GiB VmSize against a 4 GiB limit is exactly 25 percent.
    EXPECT_EQ(limited.VirtualUsedPercent(), 25);
}

TEST(MemoryStatus, PercentRoundsUpAndBrokenTextsGiveZero)
{
    // Total 3 with 1 available leaves 2 used, which is 66.7 percent, rounded up to 67. Equal, zero
    // or inverted figures give 0.
    EXPECT_EQ(MemoryStatus::UsedPercent(3, 1), 67);
    EXPECT_EQ(MemoryStatus::UsedPercent(3, 3), 0);
    EXPECT_EQ(MemoryStatus::UsedPercent(0, 0), 0);
    EXPECT_EQ(MemoryStatus::UsedPercent(3, 9), 0);

    // A non-numeric value, a key that only begins with the name, or a value too large to hold all
    // read as 0. The kilobyte figure is multiplied by 1024.
    EXPECT_EQ(ProcKilobytes("MemTotal: abc kB\n", "MemTotal"), 0u);
    EXPECT_EQ(ProcKilobytes("MemTotalX: 5 kB\n", "MemTotal"), 0u);
    EXPECT_EQ(ProcKilobytes("MemTotal: 99999999999999999999999 kB\n", "MemTotal"), 0u);
    EXPECT_EQ(ProcKilobytes("MemTotal: 2", "MemTotal"), 2048u) << "last line without line feed";
    // Available above total, VmSize above the limit: never a negative use.
    const MemoryStatus odd = ParseMemoryStatus("MemTotal: 10 kB\nMemAvailable: 20 kB\n", "VmSize: 50 kB\n", 1024);
    EXPECT_EQ(odd.PhysicalUsed(), 0u);
    EXPECT_EQ(odd.VirtualUsedPercent(), 100);
}

TEST(MemoryStatus, ThisMachineHasMemory)
{
    const MemoryStatus status = ReadMemoryStatus();
    EXPECT_GT(status.physicalTotal, 0u);
    EXPECT_LE(status.physicalAvailable, status.physicalTotal);
    EXPECT_GT(status.VirtualUsed(), 0u);
}
