/*
 * Table-driven checks of small helpers: organ file name detection, scaling into 0 to 127, byte
 * sizes and digit grouping, device name comparison that ignores non-ASCII and case, file helpers
 * that do nothing when the source is missing, and the pair OrganRelativePath and ResolveOrganPath.
 * The path tests build real folders in a TempDir, because ResolveOrganPath checks the disk to
 * match each part of a path case-blindly, with either slash as separator.
 */
#include "foundation/OrgUtil.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <wx/filefn.h>

#include <cstdint>
#include <string>

TEST(OrgUtil, OrganFileNames)
{
    // Only the last extension counts, in any case: .disp, .pipes and .organ match, even as a whole
    // name like .disp, while a further extension such as .bak does not.
    const struct {
        const char* name;
        bool organ;
    } cases[] = {
        {"Organ.DISP", true}, {"x.Pipes", true},     {"a.organ", true},
        {"/o/B.ORGAN", true}, {"a.disp.bak", false}, {"disp", false},
        {".disp", true},      {"a.wav", false},      {"", false},
    };
    for (const auto& test : cases)
        EXPECT_EQ(IsOrganFileName(test.name), test.organ) << test.name;
}

TEST(OrgUtil, ScaleTo127)
{
    // The tests pin the rounding: 64 in 0..127 stays 64, the top value 127 gives 128, and 40, the
    // midpoint of 20..60, gives 64. A value above the range gives 128 and one below gives 0. When
    // from equals to, the result is 0, or 127 when inverted.
    const struct {
        int32_t value, from, to;
        bool invert;
        int32_t expected;
    } cases[] = {
        {64, 0, 127, false, 64},
        {127, 0, 127, false, 128},
        {127, 127, 0, false, -1},
        {200, 0, 127, false, 128},
        {5, 10, 10, true, 127},
        {5, 10, 10, false, 0},
        {0, 0, 127, true, 127},
        {-9, 0, 127, false, 0},
        {127, 127, 0, true, 128},
        {40, 20, 60, false, 64},
        {INT32_MAX, INT32_MIN, INT32_MAX, false, 128}, // no overflow at the limits
    };
    for (const auto& test : cases) {
        EXPECT_EQ(ScaleTo127(test.value, test.from, test.to, test.invert), test.expected)
            << test.value << " " << test.from << " " << test.to << " " << test.invert;
    }
}

TEST(OrgUtil, ByteSizesAndGroupedDigits)
{
    // Below 1024 the count is shown in bytes. Above that it is divided by 1024 per unit up to TB
    // with two decimals, and TB is the last unit, so UINT64_MAX shows as 16777216.00 TB.
    const struct {
        uint64_t bytes;
        const char* text;
    } sizes[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1.00 KB"},
        {1536, "1.50 KB"},
        {1048575, "1024.00 KB"}, // rounding shows 1024 but the unit is chosen before it
        {1048576, "1.00 MB"},
        {uint64_t(3) << 30, "3.00 GB"},
        {uint64_t(1) << 40, "1.00 TB"},
        {uint64_t(1) << 50, "1024.00 TB"},
        {UINT64_MAX, "16777216.00 TB"},
    };
    for (const auto& test : sizes)
        EXPECT_EQ(FormatByteSize(test.bytes), test.text) << test.bytes;

    // Digits are grouped in threes from the right with one space; a leading minus is not counted,
    // so -123 stays whole while -1234 becomes -1 234.
    const struct {
        const char* in;
        const char* out;
    } groups[] = {
        {"1000", "1 000"},
        {"999999999", "999 999 999"},
        {"1234567", "1 234 567"},
        {"123", "123"},
        {"12", "12"},
        {"", ""},
        {"-123", "-123"},
        {"-1234", "-1 234"},
    };
    for (const auto& test : groups)
        EXPECT_EQ(GroupDigits(test.in), test.out) << test.in;

    EXPECT_EQ(FormatGroupedInt(-1234567), "-1 234 567");
    EXPECT_EQ(FormatGroupedUInt(4294967295u), "4 294 967 295");
    EXPECT_EQ(FormatGroupedInt64(INT64_MIN), "-9 223 372 036 854 775 808");
    EXPECT_EQ(FormatGroupedUInt64(UINT64_MAX), "18 446 744 073 709 551 615");
}

TEST(OrgUtil, DeviceNamesCompareIgnoringNonAsciiAndCase)
{
    // Non-ASCII characters are dropped from both names, including characters outside the 16-bit
    // plane, and the rest is compared without case. So the name with two accented letters matches
    // hangszr, but not hangszoro, whose length differs.
    const struct {
        const wchar_t* a;
        const wchar_t* b;
        bool equal;
    } cases[] = {
        {L"Lautsprecher (Realtek\u00ae Audio)", L"LAUTSPRECHER (REALTEK AUDIO)", true},
        {L"Hangsz\u00f3r\u00f3", L"hangszr", true},
        {L"Hangsz\u00f3r\u00f3", L"hangszoro", false}, // stripped lengths differ
        {L"Speakers \U0001F50A", L"speakers ", true},  // outside the 16-bit plane too
        {L"abc", L"abd", false},
    };
    for (const auto& test : cases)
        EXPECT_EQ(EqualIgnoringNonAscii(test.a, test.b), test.equal) << wxString(test.a);
    EXPECT_EQ(StripNonAscii(L"a\u00e9b\U0001F50Ac"), "abc");
}

TEST(OrgUtil, FileHelpersTolerateAMissingSource)
{
    // With the source missing, copy and rename leave the target alone and RemoveFileIfExists
    // reports success. With the source present, copy overwrites the target, and rename replaces it
    // and removes the source.
    TempDir dir;
    const wxString missing = wxString::FromUTF8(dir.File("missing.disp"));
    const wxString target = wxString::FromUTF8(dir.Write("target.disp", "old"));
    const wxString source = wxString::FromUTF8(dir.Write("source.disp", "new"));

    CopyFileIfExists(missing, target);
    RenameFileIfExists(missing, target);
    EXPECT_EQ(TempDir::Read(dir.File("target.disp")), "old");
    EXPECT_TRUE(RemoveFileIfExists(missing));

    CopyFileIfExists(source, target);
    EXPECT_EQ(TempDir::Read(dir.File("target.disp")), "new");
    dir.Write("source.disp", "newer");
    RenameFileIfExists(source, target);
    EXPECT_EQ(TempDir::Read(dir.File("target.disp")), "newer");
    EXPECT_FALSE(wxFileExists(source));

    EXPECT_TRUE(RemoveFileIfExists(target));
    EXPECT_FALSE(wxFileExists(target));
}

TEST(OrgUtil, OrganRelativePathIsReadBackByResolveOrganPath)
{
    TempDir dir;
    const wxString root = wxString::FromUTF8(dir.Path());
    const wxString organ = root + "/organ";
    dir.Write("organ/a.wav", "x");
    dir.Write("organ/sub/deep/x.wav", "x");
    dir.Write("other/y.wav", "x");
    // A path is stored relative to the organ folder after . and .. are resolved, with .. for
    // places outside it, and a relative input is kept as given. Each stored form must then resolve
    // back to an existing file.
    const struct {
        wxString path;
        const char* stored;
    } cases[] = {
        {organ + "/a.wav", "a.wav"},
        {organ + "/sub/deep/x.wav", "sub/deep/x.wav"},
        {organ + "/sub/../a.wav", "a.wav"},
        {organ + "/./sub/deep/x.wav", "sub/deep/x.wav"},
        {root + "/other/y.wav", "../other/y.wav"},
        {"sub/deep/x.wav", "sub/deep/x.wav"},
        {"../other/y.wav", "../other/y.wav"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.path);
        const wxString stored = OrganRelativePath(test.path, organ);
        EXPECT_EQ(stored, test.stored);
        wxString found;
        EXPECT_TRUE(ResolveOrganPath(stored, organ, found)) << found;
    }
}

TEST(OrgUtil, ResolveOrganPathFindsNamesWrittenOnAnotherSystem)
{
    TempDir dir;
    const wxString root = wxString::FromUTF8(dir.Path());
    dir.Write("pipes/a/Rel/036-C.wav", "release");
    dir.Write("Sample.WAV", "x");
    dir.Write("Dir/f.wav", "upper");
    dir.Write("dir/f.wav", "lower");
    dir.Write("A/other.wav", "x"); // a folder that matches exactly but lacks the file
    dir.Write("a/x.wav", "x");
    dir.Write("images/\u00c9glise.png", "x");

    const struct {
        const char* name;
        bool exists;
        const char* found; // relative to the folder
    } cases[] = {
        {"Pipes\\A\\rel\\036-c.wav", true, "pipes/a/Rel/036-C.wav"},
        {"pipes/a/Rel/036-C.wav", true, "pipes/a/Rel/036-C.wav"},
        {".\\sample.wav", true, "Sample.WAV"},
        {"dir\\f.wav", true, "dir/f.wav"},
        {"Dir/f.wav", true, "Dir/f.wav"},
        {"DIR/F.WAV", true, "Dir/f.wav"},
        {"A\\x.wav", true, "a/x.wav"},
        {"PIPES\\A\\REL", true, "pipes/a/Rel"},
        {"IMAGES/\u00e9GLISE.PNG", true, "images/\u00c9glise.png"},
        {"pipes\\missing.wav", false, "pipes/missing.wav"},
        {"sample.wav\\x", false, "sample.wav/x"},
        {"Sample.WAV/../Sample.WAV", false, "Sample.WAV/../Sample.WAV"},
        {"", false, ""},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        wxString path;
        EXPECT_EQ(ResolveOrganPath(wxString::FromUTF8(test.name), root, path), test.exists);
        wxString expected = root + "/" + wxString::FromUTF8(test.found);
        if (!*test.found)
            expected = root + "/";
        EXPECT_EQ(path, expected);
    }

    // An absolute name is taken as written: found exactly, never case-folded.
    wxString path;
    EXPECT_TRUE(ResolveOrganPath(root + "/Sample.WAV", "/elsewhere", path));
    EXPECT_EQ(path, root + "/Sample.WAV");
    EXPECT_FALSE(ResolveOrganPath(root + "/sample.wav", "/elsewhere", path));
    EXPECT_EQ(path, root + "/sample.wav");
    // A name that climbs out with ".." is taken as written as well.
    EXPECT_TRUE(ResolveOrganPath("../" + root.AfterLast('/') + "/Sample.WAV", root, path));
}
