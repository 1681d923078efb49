#pragma once
// A folder that refuses new names while this lives: its write permission
// taken away, and for the superuser, who writes into any folder, the right to
// pass over permissions dropped from the calling thread (and the threads it
// starts meanwhile) as well. Both come back when it goes. ok() tells whether
// the folder now refuses.
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>
#include <utility>

class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(std::string folder) : folder_(std::move(folder))
    {
        ok_ = ::chmod(folder_.c_str(), 0555) == 0;
        if (ok_ && ::geteuid() == 0)
            ok_ = dropped_ = SetOverride(false);
    }
    ~ReadOnlyFolder()
    {
        if (dropped_)
            SetOverride(true);
        ::chmod(folder_.c_str(), 0755);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    bool ok() const { return ok_; }

private:
    // CAP_DAC_OVERRIDE in the calling thread's effective set; it stays in
    // the permitted one, so it can come back.
    static bool SetOverride(bool on)
    {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
        if (::syscall(SYS_capget, &header, data) != 0)
            return false;
        const unsigned bit = 1u << CAP_DAC_OVERRIDE;
        data[0].effective = on ? data[0].effective | bit : data[0].effective & ~bit;
        return ::syscall(SYS_capset, &header, data) == 0;
    }

    std::string folder_;
    bool ok_ = false;
    bool dropped_ = false;
};
