/*
 * Checks that MidiFunctionName gives the display name for each function index from 0 to 47, and
 * the text "Bad index: n" for an index outside that range.
 */
#include "midi/MidiFunctionName.h"

#include <gtest/gtest.h>

namespace {

// The cases span both ends of the range (0 and 47), some points in between, and one index just
// past each end (48 and -1).
TEST(MidiFunctionName, NamesTheFunctionsAndReportsBadIndices)
{
    const struct {
        int n;
        const char* name;
    } cases[] = {
        {0, "Prev Setzer"},       {2, "Encl. 1"},          {7, "Encl. 6"},
        {8, "Manual 0 (Ped)"},    {10, "Manual 2 (Enclos.)"}, {13, "Manual 5 (Echo)"},
        {14, "Command channel"},  {26, "Setzer 9 digit"},  {27, "Crescendo"},
        {35, "Setzer -100"},      {45, "Setzer H block"},  {47, "Finetune"},
        {48, "Bad index: 48"},    {-1, "Bad index: -1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MidiFunctionName(c.n), c.name) << c.n;
}

} // namespace
