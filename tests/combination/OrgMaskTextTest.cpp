/*
 * Table tests of the hex text form of register masks, covering the stop, coupler, tremulant and
 * divisional-coupler widths. Writing gives upper-case hex padded to the width rounded up to whole
 * digits, or empty text for zero. Reading takes the trailing digits case-insensitively and keeps
 * only the bits inside the width. A round trip over each width returns the pattern cut to its low
 * bits.
 */
#include "combination/OrgMaskText.h"
#include "combination/OrgRegSet.h"

#include <gtest/gtest.h>

namespace {

// Holds one case: the bit width, the mask, and the text expected for or read from it.
struct MaskCase {
    int width;
    uint64_t mask;
    const char* text;
};

TEST(OrgMaskText, WritesUpperCaseHexPaddedToTheMaskWidth)
{
    // Digit counts follow the widths: 16 for stops, 10 for couplers ("1000000000" is bit 36), 3
    // for tremulants, and 2 for divisional couplers.
    const MaskCase cases[] = {
        {OrgRegSet::StopBits, (1u << 0) | (1u << 5), "0000000000000021"},
        {OrgRegSet::CouplerBits, uint64_t(1) << 36, "1000000000"},
        {OrgRegSet::TremulantBits, 1u << 9, "200"},
        {OrgRegSet::DivCouplerBits, 1u << 7, "80"},
        {OrgRegSet::StopBits, 0xFEDCBA9876543210u, "FEDCBA9876543210"},
        {OrgRegSet::StopBits, 0, ""},
        {OrgRegSet::CouplerBits, 0, ""},
        {OrgRegSet::TremulantBits, 0, ""},
        {OrgRegSet::DivCouplerBits, 0, ""},
        // Bits above the width are not part of the mask.
        {OrgRegSet::TremulantBits, 1u << 10, ""},
    };
    // The streamed width and mask identify which row failed.
    for (const MaskCase& c : cases)
        EXPECT_EQ(MaskToText(c.mask, c.width), wxString(c.text)) << c.width << " " << c.mask;
    EXPECT_EQ(StopMaskToText(0x21), "0000000000000021");
    EXPECT_EQ(CouplerMaskToText(uint64_t(1) << 36), "1000000000");
    EXPECT_EQ(TremulantMaskToText(1u << 9), "200");
    EXPECT_EQ(DivCouplerMaskToText(1u << 7), "80");
}

TEST(OrgMaskText, ReadsTheLastBitsOfTheDigits)
{
    // Reading treats each digit as 4 bits and then masks to the width. Example: "E00" at tremulant
    // width sets bits 9..11, and only bit 9 survives as 0x200. Likewise "180" at
    // divisional-coupler width keeps 0x80.
    const MaskCase cases[] = {
        {OrgRegSet::StopBits, 0x21, "21"},
        {OrgRegSet::StopBits, 0, "g"},
        {OrgRegSet::StopBits, 0, ""},
        {OrgRegSet::StopBits, 0xABCDEF, "abcdef"},
        {OrgRegSet::StopBits, 0x2001, "2x01"}, // a foreign character counts as 0
        // 17 digits: the first one falls off.
        {OrgRegSet::StopBits, 0x23456789ABCDEF01u, "F23456789ABCDEF01"},
        // 2 digits reach bits 0..7 only.
        {OrgRegSet::StopBits, 0xFF, "FF"},
        {OrgRegSet::CouplerBits, (uint64_t(1) << 37) - 1, "FFFFFFFFFFFF"},
        {OrgRegSet::TremulantBits, 0x3FF, "FFF"},
        {OrgRegSet::TremulantBits, 0x200, "E00"}, // bits 10 and 11 dropped
        {OrgRegSet::DivCouplerBits, 0x80, "180"},
    };
    for (const MaskCase& c : cases)
        EXPECT_EQ(TextToMask(c.text, c.width), c.mask) << c.text;
    EXPECT_EQ(TextToStopMask("21"), 0x21u);
    EXPECT_EQ(TextToCouplerMask("1000000000"), uint64_t(1) << 36);
    EXPECT_EQ(TextToTremulantMask("200"), 1u << 9);
    EXPECT_EQ(TextToDivCouplerMask("80"), 1u << 7);
}

TEST(OrgMaskText, RoundTripsEveryWidth)
{
    const int widths[] = {OrgRegSet::StopBits, OrgRegSet::CouplerBits, OrgRegSet::TremulantBits,
                          OrgRegSet::DivCouplerBits};
    const uint64_t patterns[] = {1, 0x8000000000000000u, 0x5555555555555555u, 0xAAAAAAAAAAAAAAAAu,
                                 ~uint64_t(0), 0x123456789u};
    for (int width : widths) {
        // The 64-bit width is special-cased because shifting a 64-bit value by 64 is undefined.
        const uint64_t low = width >= 64 ? ~uint64_t(0) : (uint64_t(1) << width) - 1;
        for (uint64_t pattern : patterns)
            EXPECT_EQ(TextToMask(MaskToText(pattern, width), width), pattern & low) << width;
    }
}

} // namespace
