// The lines a box's text is broken into, measured here in characters.
#include "app/WrapToWidth.h"

#include <gtest/gtest.h>

namespace {

// The width measure that WrapToWidth takes: one unit per character here, so each case's width
// counts characters.
int Characters(const wxString& line)
{
    return static_cast<int>(line.length());
}

TEST(WrapToWidth, BreaksAtBlanksThenAfterSlashesThenWhereItMust)
{
    struct Case {
        const char* text;
        int width;
        const char* lines;
    };
    // Expected lines are joined by newlines. At width 5, "/a/bcdefghijkl" breaks after "/a/", and
    // the eleven letters, which hold no blank or slash, are cut into 5, 5 and 1.
    const Case cases[] = {
        {"fits as it is", 20, "fits as it is"},
        {"", 5, ""},
        {"its own\nbreaks stay", 8, "its own\nbreaks\nstay"},
        {"one two three four", 9, "one two\nthree\nfour"},
        {"see /home/organist/a.disp now", 12, "see\n/home/\norganist/\na.disp now"},
        {"/a/bcdefghijkl", 5, "/a/\nbcdef\nghijk\nl"},
        {"x /tmp/organs-oooooooo/A.disp y", 16, "x\n/tmp/\norgans-oooooooo/\nA.disp y"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WrapToWidth(c.text, c.width, Characters), c.lines) << c.text;
}

} // namespace
