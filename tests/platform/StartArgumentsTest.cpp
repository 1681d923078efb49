#include "platform/StartArguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(StartArguments, AFirstArgumentThatIsNotUtf8IsRefusedWhereTheToolkitDroppedIt)
{
    struct Case {
        const char* what;
        std::vector<std::string> raw;
        wxString toolkitFirst;
        wxString path;
        wxString refused;
    };
    const wxString green = wxString::FromUTF8("Orgel Grün.disp");
    const Case cases[] = {
        {"no argument", {}, "", "", ""},
        {"a UTF-8 name", {"Orgel Gr\xC3\xBCn.disp"}, green, green, ""},
        {"a Latin-1 name, dropped", {"/o/Orgel \xE9.disp"}, "", "", "/o/Orgel \\xE9.disp"},
        {"a Latin-1 name before one the toolkit kept",
         {"Orgel \xE9.disp", "b.disp"},
         "b.disp",
         "",
         "Orgel \\xE9.disp"},
        {"a Latin-1 argument after the first", {"a.disp", "\xE9"}, "a.disp", "a.disp", ""},
        // The toolkit's own options go before the file; they are no file.
        {"toolkit options first", {"--display", ":0", "a.disp"}, "a.disp", "a.disp", ""},
        {"an empty argument", {"", "a.disp"}, "a.disp", "a.disp", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FirstArgument first = ChooseFirstArgument(c.raw, c.toolkitFirst);
        EXPECT_EQ(first.path, c.path);
        EXPECT_EQ(first.refused.utf8_string(), c.refused.utf8_string());
    }
}

TEST(StartArguments, BytesShowAsTheirCharactersOrEscaped)
{
    const struct {
        std::string bytes;
        const char* shown;
    } cases[] = {
        {"plain", "plain"},                 // ASCII
        {"Gr\xC3\xBCn \xE9", "Grün \\xE9"}, // two bytes, and a Latin-1 byte
        {"\xC3", "\\xC3"},                  // a sequence cut short at the end
        {"\xC3(", "\\xC3("},                // a lead byte without its follower
        {"\xF0\x9F\x8E\xB9!", "🎹!"},        // four bytes
        {"\xFF\xFE", "\\xFF\\xFE"},         // bytes that start no sequence
        {"\xC0\xAF", "\\xC0\\xAF"},         // an overlong "/"
    };
    for (const auto& c : cases)
        EXPECT_EQ(BytesAsText(c.bytes).utf8_string(), c.shown) << c.shown;
}
