/*
 * Tests the load-set bits and the list of sets. A set of bits holds 64 stops for each of manuals 0
 * to 6, and is written as 112 hex digits with the most significant digit first. ReadGroup and the
 * case table drive OrgLoadSets::Read through an in-memory "LoadSets" group, with scripted answers
 * to its error boxes. The round-trip tests pass the sets through WriteSettings and a merged user
 * file, and through the disposition parser and writer.
 */
#include "files/DefinitionTestSupport.h"

#include "files/OrgDispWriter.h"
#include "files/OrgLoadSets.h"

#include <functional>
#include <string>

namespace {

using namespace definition_test;

// The "LoadSets" group of `keys`, read into fresh sets with the scripted
// answers to the error boxes.
struct ReadResult {
    OrgLoadSets sets;
    // Non-empty only when an answer stopped the read, as in the Cancel case below.
    wxString errorText;
    std::vector<AskedQuestion> asked;
};

// Fills a fresh ini file with the given keys of the "LoadSets" group and queues the answers. It
// then reads into sets that already hold one entry, and returns the sets together with the error
// text and the questions asked.
ReadResult ReadGroup(const Keys& keys, std::initializer_list<int> answers = {})
{
    OrgIniFile file;
    for (const auto& kv : keys)
        file.SetValue("LoadSets", wxString::FromUTF8(kv.first), wxString::FromUTF8(kv.second));
    TestPrompt().Answer(answers);
    OrgIniValues values;
    values.file = &file;
    ReadResult result;
    // The case with nothing stored expects zero sets, so Read must drop this entry rather than
    // append to it.
    result.sets.Add("stale");
    result.sets.Read(values);
    result.errorText = values.errorText;
    // Copied after Read. Callers that count questions clear the list first, since the prompt's
    // record is shared between reads.
    result.asked = TestPrompt().asked;
    return result;
}

// Sets one bit for each (manual, stop) pair through LoadSetSetBit, so a pair out of range adds
// nothing.
OrgLoadSetBits Bits(std::initializer_list<std::pair<int, int>> stops)
{
    OrgLoadSetBits bits;
    for (const auto& s : stops)
        LoadSetSetBit(bits, s.first, s.second, true);
    return bits;
}

TEST(OrgLoadSets, HexTextOfBits)
{
    struct Case {
        const char* what;
        OrgLoadSetBits bits;
        std::string hex;
    };
    // Manual m, stop s is bit m*64+s, and each hex digit holds four bits counted from the right.
    // Stop 0 of manual 1 is bit 64, the lowest bit of the 17th digit from the right: 95 zeros, a
    // 1, then 16 zeros. Bit 447 is the top bit of the first digit, hence "8".
    const Case cases[] = {
        {"none", Bits({}), std::string(112, '0')},
        {"stop 0 of manual 1", Bits({{1, 0}}), std::string(95, '0') + "1" + std::string(16, '0')},
        {"pedal stops 0..3", Bits({{0, 0}, {0, 1}, {0, 2}, {0, 3}}), std::string(111, '0') + "F"},
        {"last stop of manual 6", Bits({{6, 63}}), "8" + std::string(111, '0')},
        {"pedal stop 1 and 3", Bits({{0, 1}, {0, 3}}), std::string(111, '0') + "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LoadSetBitsToHex(c.bits).ToStdString(), c.hex);
        EXPECT_EQ(LoadSetBitsFromHex(wxString(c.hex)), c.bits);
    }
}

TEST(OrgLoadSets, BitsOfHexText)
{
    struct Case {
        const char* text;
        OrgLoadSetBits bits;
    };
    const std::string f113 = "F" + std::string(95, '0') + "1" + std::string(16, '0');
    // Short text lines up at the right. "1g" puts 1 in the second digit from the right, which is
    // bit 4, and "a0" puts 1010 there, bits 5 and 7. A character that is not a hex digit still
    // takes its place but reads as 0. Of the 113 digits in f113, the leading F falls outside the
    // 112.
    const Case cases[] = {
        {"1", Bits({{0, 0}})},
        {"G1", Bits({{0, 0}})},    // not a digit: 0
        {"1g", Bits({{0, 4}})},
        {"a0", Bits({{0, 5}, {0, 7}})}, // lower case counts
        {"", Bits({})},
        {"\xC3\xA9" "1", Bits({{0, 0}})}, // a letter outside ASCII counts as 0
        {f113.c_str(), Bits({{1, 0}})}, // only the last 112 digits count
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(LoadSetBitsFromHex(wxString::FromUTF8(c.text)), c.bits);
    }
}

TEST(OrgLoadSets, BitAccessIgnoresOutOfRange)
{
    OrgLoadSetBits all;
    all.set();
    // Manual 7, stop 64 and negative indices. The test reads false even with every bit set, and
    // the setter leaves the bits untouched.
    const std::pair<int, int> outside[] = {{7, 0}, {0, 64}, {-1, 0}, {0, -1}};
    for (const auto& at : outside) {
        SCOPED_TRACE(testing::Message() << at.first << "/" << at.second);
        EXPECT_FALSE(LoadSetTestBit(all, at.first, at.second));
        OrgLoadSetBits none;
        LoadSetSetBit(none, at.first, at.second, true);
        EXPECT_TRUE(none.none());
    }
    OrgLoadSetBits bits;
    // The highest pair that is in range, manual 6 stop 63, is bit 447, the last of the 448.
    LoadSetSetBit(bits, 6, 63, true);
    EXPECT_TRUE(LoadSetTestBit(bits, 6, 63));
    EXPECT_TRUE(bits.test(447));
    LoadSetSetBit(bits, 6, 63, false);
    EXPECT_TRUE(bits.none());
}

TEST(OrgLoadSets, ListOperations)
{
    OrgLoadSets sets;
    sets.Add("A");
    sets.Add("B");
    sets.Add("C");
    *sets.GetBits(0) = Bits({{1, 1}});
    *sets.GetBits(2) = Bits({{1, 1}});
    EXPECT_EQ(sets.FindByBits(Bits({{1, 1}})), 2); // the later of two equal sets
    EXPECT_EQ(sets.FindByBits(Bits({{1, 2}})), -1);
    // Index -1 stands for the ad hoc set. An index past the end gives nullptr and an empty name.
    EXPECT_EQ(sets.GetBits(-1), &sets.AdHoc);
    EXPECT_EQ(sets.GetBits(3), nullptr);
    EXPECT_EQ(sets.GetName(3), "");
    EXPECT_EQ(sets.GetName(-1), "");

    // SetName and Delete ignore indices outside the list, so of these calls only Delete(0) changes
    // the count.
    sets.SetName(1, "b");
    sets.SetName(5, "x");
    sets.Delete(3);
    sets.Delete(-1);
    ASSERT_EQ(sets.Sets.size(), 3u);
    sets.Delete(0);
    ASSERT_EQ(sets.Sets.size(), 2u);
    EXPECT_EQ(sets.GetName(0), "b");
    EXPECT_EQ(sets.GetName(1), "C");

    // The former second set is number 1 in the next written file.
    OrgIniFile file;
    OrgIniValues writer;
    writer.file = &file;
    sets.Write(writer);
    EXPECT_EQ(file.GetValue("LoadSets", "Name1"), "b");
    EXPECT_EQ(file.GetValue("LoadSets", "NSets"), "2");
}

TEST(OrgLoadSets, ReadsStoredGroup)
{
    const std::string one = std::string(95, '0') + "1" + std::string(16, '0');
    struct Case {
        const char* what;
        Keys keys;
        std::initializer_list<int> answers;
        size_t sets;
        int active;
        OrgLoadSetBits adHoc;
        int errorBoxes;
        bool stopped;
    };
    // Act values -1, 1 and 2 are kept as stored. Act 3 with two sets, and Act -3, each raise one
    // box, and Active reads 0. Cancel at a missing name keeps only the sets read so far, skips
    // AdHoc and sets errorText. No reads on with both sets, so AdHoc "1" gives pedal stop 0. NSets
    // 1000 reads no sets.
    const Case cases[] = {
        {"nothing stored", {}, {}, 0, 0, Bits({}), 0, false},
        {"two sets, ad hoc active",
         {{"NSets", "2"}, {"Act", "-1"}, {"Name1", "A"}, {"Data1", one}, {"Name2", "B"},
          {"Data2", "1"}, {"AdHoc", "2"}},
         {}, 2, -1, Bits({{0, 1}}), 0, false},
        {"Act beyond NSets is reported and reads 0",
         {{"NSets", "2"}, {"Act", "3"}, {"Name1", "A"}, {"Data1", "1"}, {"Name2", "B"},
          {"Data2", "1"}},
         {wxNO}, 2, 0, Bits({}), 1, false},
        {"Act below -2 is reported and reads 0",
         {{"NSets", "1"}, {"Act", "-3"}, {"Name1", "A"}, {"Data1", "1"}},
         {wxNO}, 1, 0, Bits({}), 1, false},
        {"Cancel at a missing Name2 keeps set 1 and reads no AdHoc",
         {{"NSets", "2"}, {"Act", "1"}, {"Name1", "A"}, {"Data1", "1"}, {"Data2", "1"},
          {"AdHoc", "1"}},
         {wxCANCEL}, 1, 1, Bits({}), 1, true},
        {"No at a missing Name2 reads on",
         {{"NSets", "2"}, {"Name1", "A"}, {"Data1", "1"}, {"Data2", "1"}, {"AdHoc", "1"}},
         {wxNO}, 2, 0, Bits({{0, 0}}), 1, false},
        {"NSets beyond 999", {{"NSets", "1000"}}, {wxNO}, 0, 0, Bits({}), 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared so that asked.size() counts only this case's error boxes.
        TestPrompt().asked.clear();
        const ReadResult r = ReadGroup(c.keys, c.answers);
        EXPECT_EQ(r.sets.Sets.size(), c.sets);
        EXPECT_EQ(r.sets.Active, c.active);
        EXPECT_EQ(r.sets.AdHoc, c.adHoc);
        EXPECT_EQ(static_cast<int>(r.asked.size()), c.errorBoxes);
        EXPECT_EQ(!r.errorText.empty(), c.stopped);
    }
    // Data values are parsed like the hex text above: the full 112 digits give manual 1 stop 0,
    // and "G1" gives pedal stop 0.
    const ReadResult two = ReadGroup({{"NSets", "2"}, {"Name1", "A"}, {"Data1", one},
                                      {"Name2", "B"}, {"Data2", "G1"}});
    EXPECT_EQ(two.sets.GetName(0), "A");
    EXPECT_EQ(two.sets.Sets[0].Bits, Bits({{1, 0}}));
    EXPECT_EQ(two.sets.Sets[1].Bits, Bits({{0, 0}}));
}

// Written, merged as the loader does, and read again: the same sets.
TEST(OrgLoadSets, SettingsRoundTripOverBase)
{
    OrgLoadSets sets;
    sets.Add("Small");
    sets.Add("Tutti");
    *sets.GetBits(0) = Bits({{0, 0}, {1, 2}});
    *sets.GetBits(1) = Bits({{0, 0}, {1, 2}, {6, 63}});
    sets.Active = -1;
    sets.AdHoc = Bits({{2, 5}});

    // The base holds the first set as it stands; only the changes are written.
    OrgIniFile base;
    // The base holds set 1 exactly as it stands. WriteSettings therefore leaves Name1 and Data1
    // out of the user file and writes NSets, Act and AdHoc under "_LoadSets".
    base.SetValue("Main", "ChurchName", "C");
    base.SetValue("LoadSets", "NSets", "1");
    base.SetValue("LoadSets", "Name1", "Small");
    base.SetValue("LoadSets", "Data1", LoadSetBitsToHex(sets.Sets[0].Bits));
    OrgIniFile user;
    user.SetValue("_Main", "ChurchName", "C");
    OrgIniValues writer;
    writer.file = &user;
    writer.baseFile = &base;
    sets.WriteSettings(writer);
    EXPECT_FALSE(user.HasKey("_LoadSets", "Name1"));
    EXPECT_FALSE(user.HasKey("_LoadSets", "Data1"));
    EXPECT_EQ(user.GetValue("_LoadSets", "NSets"), "2");
    EXPECT_EQ(user.GetValue("_LoadSets", "Act"), "-1");
    EXPECT_EQ(user.GetValue("_LoadSets", "AdHoc"), LoadSetBitsToHex(sets.AdHoc));

    TempDir dir;
    const wxString userPath = wxString::FromUTF8(dir.File("o.user"));
    ASSERT_TRUE(user.Save(userPath));
    // After the merge, the read below sees set 2, Act and AdHoc, which exist only in the user
    // file, on top of the base's set 1.
    ASSERT_TRUE(base.MergeFile(userPath));
    OrgIniValues reader;
    reader.file = &base;
    OrgLoadSets again;
    again.Read(reader);
    EXPECT_TRUE(reader.errorText.empty());
    ASSERT_EQ(again.Sets.size(), 2u);
    EXPECT_EQ(again.GetName(1), "Tutti");
    EXPECT_EQ(again.Sets[1].Bits, sets.Sets[1].Bits);
    EXPECT_EQ(again.Active, -1);
    EXPECT_EQ(again.AdHoc, sets.AdHoc);
}

class OrgLoadSetsDefinition : public ParserFixture {};

// Through the real parser and the disposition writer: the group comes back,
// without the ad hoc set, which belongs to the user settings only.
TEST_F(OrgLoadSetsDefinition, DispositionRoundTrip)
{
    auto organSections = SmallOrgan({{"ChurchName", "Sets"}});
    organSections.push_back({"LoadSets",
                             {{"NSets", "2"},
                              {"Act", "2"},
                              {"Name1", "Manual 1"},
                              {"Data1", std::string(95, '0') + "1" + std::string(16, '0')},
                              {"Name2", "Pedal"},
                              {"Data2", "1"},
                              {"AdHoc", "3"}}});
    ASSERT_EQ(Parse(organSections), "");
    EXPECT_EQ(organ->LoadSets.Active, 2);
    ASSERT_EQ(organ->LoadSets.Sets.size(), 2u);
    EXPECT_TRUE(LoadSetTestBit(organ->LoadSets.Sets[0].Bits, 1, 0));
    // The parser reads AdHoc "3" as pedal stops 0 and 1, though the writer below leaves the key
    // out.
    EXPECT_EQ(organ->LoadSets.AdHoc, Bits({{0, 0}, {0, 1}}));

    OrgIniFile written;
    OrgIniValues writer;
    writer.file = &written;
    // With DispKeyMode at 1 the writer uses the short key names that are read back here.
    DispKeyMode = 1;
    WriteDispositionDefinition(*organ, writer);
    EXPECT_EQ(written.GetValue("LoadSets", "Data1"),
              wxString(std::string(95, '0') + "1" + std::string(16, '0')));
    // The stored "1" comes back padded to the full 112 digits.
    EXPECT_EQ(written.GetValue("LoadSets", "Data2"), wxString(std::string(111, '0') + "1"));
    EXPECT_EQ(written.GetValue("LoadSets", "Act"), "2");
    EXPECT_FALSE(written.HasKey("LoadSets", "AdHoc"));
}

} // namespace
