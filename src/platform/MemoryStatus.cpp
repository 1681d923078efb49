/*
 * Turns the text of /proc/meminfo and /proc/self/status, plus the process's address-space limit,
 * into byte counts for physical and virtual memory. ReadMemoryStatus gathers the raw inputs and
 * ParseMemoryStatus does the arithmetic, which works on any text handed to it.
 */
#include "platform/MemoryStatus.h"

#include <sys/resource.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

constexpr uint64_t UnlimitedAddressSpace = uint64_t{1} << 47;

std::string ReadText(const char* path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

int MemoryStatus::UsedPercent(uint64_t total, uint64_t available)
{
    if (total == 0)
        return 0;
    if (available > total)
        available = total;
    // 100 minus a share rounded down is the used share rounded up: total 3 and available 1 give
    // 100 - 33 = 67.
    return static_cast<int>(100 - available * 100 / total);
}

uint64_t ProcKilobytes(const std::string& text, const std::string& key)
{
    const std::string wanted = key + ":";
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        const std::size_t stop = end == std::string::npos ? text.size() : end;
        // The key must open a line and be followed by its colon, so VmSize does not match a longer
        // key that begins with it.
        if (text.compare(at, wanted.size(), wanted) == 0) {
            std::size_t p = at + wanted.size();
            while (p < stop && (text[p] == ' ' || text[p] == '\t'))
                ++p;
            if (p == stop || !std::isdigit(static_cast<unsigned char>(text[p])))
                return 0;
            uint64_t value = 0;
            for (; p < stop && std::isdigit(static_cast<unsigned char>(text[p])); ++p) {
                if (value > (UINT64_MAX - 9) / 10 / 1024)
                    return 0;
                value = value * 10 + static_cast<uint64_t>(text[p] - '0');
            }
            // "MemTotal:  16384 kB" gives 16384 * 1024 = 16777216; the unit is assumed, not read.
            return value * 1024;
        }
        at = stop + 1;
    }
    return 0;
}

MemoryStatus ParseMemoryStatus(const std::string& meminfo, const std::string& selfStatus,
                               uint64_t addressSpaceLimit)
{
    MemoryStatus status;
    status.physicalTotal = ProcKilobytes(meminfo, "MemTotal");
    status.physicalAvailable = std::min(ProcKilobytes(meminfo, "MemAvailable"), status.physicalTotal);
    status.virtualTotal = addressSpaceLimit != 0 ? addressSpaceLimit : UnlimitedAddressSpace;
    // Clamped to the total so the subtraction cannot go below zero; with no limit the total is
    // 2^47.
    const uint64_t used = std::min(ProcKilobytes(selfStatus, "VmSize"), status.virtualTotal);
    status.virtualAvailable = status.virtualTotal - used;
    return status;
}

MemoryStatus ReadMemoryStatus()
{
    uint64_t limit = 0;
    rlimit rl{};
    if (getrlimit(RLIMIT_AS, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY)
        limit = static_cast<uint64_t>(rl.rlim_cur);
    return ParseMemoryStatus(ReadText("/proc/meminfo"), ReadText("/proc/self/status"), limit);
}
