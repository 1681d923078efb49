#pragma once
// How much memory the machine and this process have and use, for the memory
// gauges of the loading progress dialog. Physical memory comes from
// /proc/meminfo (MemTotal, MemAvailable); the process's address space is the
// RLIMIT_AS limit (2^47 bytes, the user half of x86-64 and arm64, when there
// is none) with VmSize of /proc/self/status in use.
#include <cstdint>
#include <string>

struct MemoryStatus {
    uint64_t physicalTotal = 0;     // bytes
    uint64_t physicalAvailable = 0; // bytes
    uint64_t virtualTotal = 0;      // bytes
    uint64_t virtualAvailable = 0;  // bytes

    // Used share in percent, rounded up; 0 when the total is unknown.
    static int UsedPercent(uint64_t total, uint64_t available);
    int PhysicalUsedPercent() const { return UsedPercent(physicalTotal, physicalAvailable); }
    int VirtualUsedPercent() const { return UsedPercent(virtualTotal, virtualAvailable); }
    uint64_t PhysicalUsed() const { return physicalTotal - physicalAvailable; }
    uint64_t VirtualUsed() const { return virtualTotal - virtualAvailable; }
};

// The value in bytes of a "Key:   123 kB" line of a /proc text; 0 when the
// key is missing or its value is not a number.
uint64_t ProcKilobytes(const std::string& text, const std::string& key);

// The status from the texts of /proc/meminfo and /proc/self/status and the
// address-space limit in bytes (0 for none). Available never exceeds total.
MemoryStatus ParseMemoryStatus(const std::string& meminfo, const std::string& selfStatus,
                               uint64_t addressSpaceLimit);

// The status of this machine and process now.
MemoryStatus ReadMemoryStatus();
