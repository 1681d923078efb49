#pragma once
// A test whose needs are missing on the machine (a display, a JACK server, a
// locale, a package) fails and says what it needs. It never skips: a skipped
// test cannot fail, and the README's test command installs every need, so a
// missing one is a fault of the machine or of the test command to be seen.
#include <gtest/gtest.h>

#include <string>

// Fails the running test (returning from the function, as ASSERT_* does)
// when `met` is false, with "needs " and `what`.
#define PELMORA_NEEDS(met, what)                                                                   \
    do {                                                                                           \
        if (!(met))                                                                                \
            GTEST_FAIL() << "needs " << (what);                                                    \
    } while (0)
