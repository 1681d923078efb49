// The stored form of a bitmap panel without a window: the geometry keys, the
// object settings and the skin names, read back from what was written.
#include "console/ExPanelFiles.h"
#include "foundation/DispKeyTable.h"
#include "foundation/OrgIniFile.h"
#include "foundation/OrgIniValues.h"
#include "support/ScriptedPrompt.h"

#include <gtest/gtest.h>

namespace {

class ExPanelFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test reads and writes with DispKeyMode set to 1, and TearDown sets it back to 0 for
        // other tests.
        DispKeyMode = 1;
        values.file = &file;
    }
    void TearDown() override { DispKeyMode = 0; }

    // Fills the fixture's objects, keyboards and background from one group of the file.
    void Read(const wxString& group = "Panel1")
    {
        ReadExGeometry(values, group, objects, keyboards, background);
    }

    OrgIniFile file;
    OrgIniValues values;
    std::vector<tExControl> objects;
    ExKeyboards keyboards;
    wxString background;
};

TEST_F(ExPanelFiles, GeometryRoundTripsAndLeavesDefaultsOut)
{
    std::vector<tExControl> written(2);
    written[0].name = "Knob";
    // SetCount sizes the per-picture lists; the entries below index within those two pictures.
    written[0].SetCount(2);
    written[0].fileNames = {"*/skin/off.png", "on.png"};
    written[0].positions[1] = {12, 34};
    written[0].clickRects[1] = {1, 2, 30, 40};
    written[0].captionOffsets[0] = {-5, 7};
    // The four values are x, y, z and the depth p.
    written[0].rotations[0] = {450, -900, 3600, 250};
    // 100 is the default depth, so this value must not be written.
    written[0].rotations[1].p = 100;
    written[1].SetCount(3);
    ExKeyboards keys;
    // Only keyboard slot 2 gets keys; the other slots stay empty and write nothing.
    keys[2].SetCount(2);
    keys[2].keys[1].fileNames = {"koff.png", "kon.png"};
    keys[2].keys[1].positions = {{3, 4}, {5, 6}};
    WriteExGeometry(values, "Panel1", written, keys, "back.png");

    // Two pictures are what a missing count means; three are written.
    EXPECT_FALSE(file.HasKey("Panel1", "NBmp1"));
    EXPECT_EQ(file.GetValue("Panel1", "NBmp2"), "3");
    EXPECT_FALSE(file.HasKey("Panel1", "3D1P2")); // 100, the default depth
    EXPECT_FALSE(file.HasKey("Panel1", "NKey0"));

    Read();
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0].name, "Knob");
    EXPECT_EQ(objects[0].fileNames, written[0].fileNames);
    EXPECT_EQ(objects[0].positions, written[0].positions);
    EXPECT_EQ(objects[0].clickRects[1].w, 30);
    EXPECT_EQ(objects[0].clickRects[1].h, 40);
    EXPECT_EQ(objects[0].captionOffsets[0], (ExPoint16{-5, 7}));
    EXPECT_EQ(objects[0].rotations[0].x, 450);
    EXPECT_EQ(objects[0].rotations[0].y, -900);
    EXPECT_EQ(objects[0].rotations[0].z, 3600);
    EXPECT_EQ(objects[0].rotations[0].p, 250);
    EXPECT_EQ(objects[1].positions.size(), 3u);
    ASSERT_EQ(keyboards[2].keys.size(), 2u);
    EXPECT_EQ(keyboards[2].keys[1].fileNames, keys[2].keys[1].fileNames);
    EXPECT_EQ(keyboards[2].keys[1].positions, keys[2].keys[1].positions);
    // Writing the geometry does not carry a keyboard's shown state, so the read leaves it unset.
    EXPECT_FALSE(keyboards[2].shown);
    EXPECT_EQ(background, "back.png");
    // All values here are in range, so reading raises no question.
    EXPECT_TRUE(TestPrompt().asked.empty());
}

// The stored marks that stand for "nothing set", and the bounds.
TEST_F(ExPanelFiles, SentinelsReadAsDefaults)
{
    struct Case {
        const char* key;
        const char* text;
        int expected;
        int (*get)(const tExControl&);
    };
    // Each case stores one mark and reads it back. A picture count of 0 reads as 2, and depth 5
    // reads as 100 while 10 is kept. X of -3601 reads as 0 while Z of -3600 is kept. A caption X
    // of -9999 reads as 0 while -9998 is kept.
    const Case cases[] = {
        {"NBmp1", "0", 2, [](const tExControl& o) { return int(o.positions.size()); }},
        {"3D1P1", "5", 100, [](const tExControl& o) { return int(o.rotations[0].p); }},
        {"3D1P1", "10", 10, [](const tExControl& o) { return int(o.rotations[0].p); }},
        {"3D1X1", "-3601", 0, [](const tExControl& o) { return int(o.rotations[0].x); }},
        {"3D1Z1", "-3600", -3600, [](const tExControl& o) { return int(o.rotations[0].z); }},
        {"Capt1X1", "-9999", 0, [](const tExControl& o) { return int(o.captionOffsets[0].x); }},
        {"Capt1Y1", "-9998", -9998, [](const tExControl& o) { return int(o.captionOffsets[0].y); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.text);
        // The file is cleared so that each case is read with only its own two keys.
        file.Clear();
        file.SetValue("Panel1", "NObj", "1");
        file.SetValue("Panel1", c.key, c.text);
        Read();
        ASSERT_EQ(objects.size(), 1u);
        EXPECT_EQ(c.get(objects[0]), c.expected);
    }
    EXPECT_TRUE(TestPrompt().asked.empty());
}

TEST_F(ExPanelFiles, OutOfRangeIsReportedOnceAndReadsAsTheLowerBound)
{
    file.SetValue("Panel1", "NObj", "1");
    file.SetValue("Panel1", "Obj1X1", "12000");
    file.SetValue("Panel1", "Clk1W1", "-4");
    // Two values are out of range, but answering yes to the first question suppresses the second.
    // Both bad values still read as 0.
    TestPrompt().Answer({wxYES}); // ignore the rest
    Read();
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0].positions[0].x, 0);
    EXPECT_EQ(objects[0].clickRects[0].w, 0);
    ASSERT_EQ(TestPrompt().asked.size(), 1u);
    EXPECT_EQ(TestPrompt().asked[0].caption, "Error loading file");
}

TEST_F(ExPanelFiles, ObjectSettingsRoundTripAndKeyboardsFollowTheManualRange)
{
    std::vector<tExControl> written(2);
    for (auto& o : written)
        o.SetCount(2);
    written[0].shown = false;
    written[0].caption = "Prin|cipal";
    written[1].bold = true;
    ExKeyboards keys;
    keys[1].shown = false;
    keys[2].shown = true;
    // The last two arguments give the organ's manual range, 1 to 3. Object 2 has no control name,
    // so no Ctrl2 key is written, and keyboard slots outside the range are not written either.
    WriteExObjectSettings(values, "Panel1", written, {"S12", ""}, keys, 1, 3);
    EXPECT_EQ(file.GetValue("Panel1", "Ctrl1"), "S12");
    EXPECT_FALSE(file.HasKey("Panel1", "Ctrl2"));
    EXPECT_FALSE(file.HasKey("Panel1", "MHid0")); // outside the organ's manuals
    EXPECT_EQ(file.GetValue("Panel1", "MHid1"), "Y");
    file.SetValue("Panel1", "MHid5", "N"); // a slot the organ does not have

    objects = std::vector<tExControl>(2);
    ExKeyboards read;
    // All slots start shown, so the check sees which ones reading resets.
    for (auto& k : read)
        k.shown = true;
    ReadExObjectSettings(values, "Panel1", objects, read, 1, 3);
    EXPECT_FALSE(objects[0].shown);
    EXPECT_TRUE(objects[1].shown);
    EXPECT_EQ(objects[0].caption, "Prin|cipal");
    EXPECT_EQ(objects[0].controlName, "S12");
    EXPECT_TRUE(objects[1].bold);
    // Slots outside 1 to 3 read as hidden whatever is stored, including slot 5 with its "N". Slot
    // 1 reads hidden as written, and slots 2 and 3 read as shown.
    const bool expected[] = {false, false, true, true, false, false, false};
    for (int m = 0; m < ExKeyboardSlots; ++m)
        EXPECT_EQ(read[m].shown, expected[m]) << "slot " << m;
}

TEST(ExSkinNames, OnlyPlainFileNamesAreSafe)
{
    // Names containing a separator, a colon, a tab, "]" or ".." anywhere are refused, and so is
    // the empty name. A leading "[" and a single dot are accepted.
    const std::pair<const char*, bool> cases[] = {
        {"Baroque", true},    {"My skin 2", true}, {"a.b", true},       {"", false},
        {"..", false},        {"../x", false},     {"a/b", false},      {"a\\b", false},
        {"C:skin", false},    {"/etc/x", false},   {"x..y", false},     {"tab\there", false},
        {"a]b", false},       {"[x", true},
    };
    for (const auto& [name, safe] : cases)
        EXPECT_EQ(IsSafeSkinName(wxString::FromUTF8(name)), safe) << name;
}

} // namespace
