#pragma once
// Runs the rows of a table a few at once, each on a thread of its own, for
// rows that each start the program in a home and runtime folder of its own
// and then wait on it: for its start-up (which waits out the splash), its
// load, its boxes and its end. Such rows share nothing but the display, and
// one row's program mostly waits while another's works, so rows that ran
// one after the other now overlap. Each row is checked in full, as before:
// it gives its own SCOPED_TRACE, and a failed ASSERT ends only its own row.
// Rows that type or click through one display must not run at once (each
// may bring an X server of its own), nor
// rows that share a home (the program allows one instance per user), nor
// programs on one JACK server (libjack's clients of one name from two
// programs wait on each other).
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

// How many rows run at once: enough to fill one program's waits with the
// work of others, few enough that a two-core machine running other tests
// beside them is not swamped (each sanitized program holds a few hundred
// megabytes).
constexpr size_t RowsAtOnceLimit = 3;

// Runs `row(i)` for every i below `rows`, at most `atOnce` at a time, and
// returns once every row is done.
inline void RunRowsAtOnce(size_t rows, const std::function<void(size_t row)>& row,
                          size_t atOnce = RowsAtOnceLimit)
{
    std::atomic<size_t> next{0};
    std::vector<std::thread> threads;
    for (size_t t = 0; t < std::min(std::max<size_t>(atOnce, 1), rows); ++t)
        threads.emplace_back([&] {
            for (size_t i = next++; i < rows; i = next++)
                row(i);
        });
    for (std::thread& thread : threads)
        thread.join();
}
