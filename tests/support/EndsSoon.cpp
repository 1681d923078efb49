/*
 * Runs `work` on its own thread and waits up to ten seconds; past that, each FIFO is opened once
 * and closed, the work gets five more seconds, and work still running aborts the process.
 */
#include "support/EndsSoon.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>

#include <fcntl.h>
#include <unistd.h>

bool EndsSoon(const std::function<void()>& work, const std::vector<std::string>& fifos)
{
    std::future<void> done = std::async(std::launch::async, work);
    if (done.wait_for(std::chrono::seconds(10)) == std::future_status::ready) {
        // get rethrows any exception the work threw, so the exception reaches the test.
        done.get();
        return true;
    }
    for (const std::string& fifo : fifos) {
        const int end = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
        if (end >= 0)
            ::close(end);
    }
    if (done.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        std::fprintf(stderr, "The work under test never ends; the test program stops.\n");
        std::abort();
    }
    return false;
}
