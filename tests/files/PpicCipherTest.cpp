// The scrambled ".PPIC" form of a panel picture and the tool's conversion of
// whole files.
#include "files/PpicCipher.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Copies the text byte for byte, so the NUL bytes and the 0x89 byte reach the cipher unchanged.
std::vector<uint8_t> PpicBytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

TEST(PpicCipher, RoundTripsEveryLengthAndHidesThePng)
{
    // The 40 NUL bytes are added as a std::string, because a literal would end at its first NUL.
    const std::string png = "\x89PNG\r\n\x1a\n" + std::string(40, '\0') + "IHDR0123456789abcdef";
    // Lengths 0, 1, 15, 16 and 17 sit around a 16-byte block edge, and the full picture spans
    // several blocks; each length must come back unchanged.
    for (size_t length : {size_t(0), size_t(1), size_t(15), size_t(16), size_t(17), png.size()}) {
        std::vector<uint8_t> data = PpicBytes(png.substr(0, length));
        const std::vector<uint8_t> plain = data;
        ScramblePpic(data.data(), data.size());
        // Only an input holding the whole 8-byte signature is checked for hiding it; shorter ones
        // are checked only for the round trip.
        if (length >= 8)
            EXPECT_NE(std::vector<uint8_t>(data.begin(), data.begin() + 8),
                      std::vector<uint8_t>(plain.begin(), plain.begin() + 8));
        DescramblePpic(data.data(), data.size());
        EXPECT_EQ(data, plain) << length;
    }
    // Equal plain blocks do not give equal scrambled blocks.
    std::vector<uint8_t> zeros(64, 0);
    ScramblePpic(zeros.data(), zeros.size());
    EXPECT_NE(std::vector<uint8_t>(zeros.begin(), zeros.begin() + 16),
              std::vector<uint8_t>(zeros.begin() + 16, zeros.begin() + 32));
}

TEST(PpicCipher, ToolConvertsFilesBothWaysAndRefusesBadOnes)
{
    TempDir dir;
    const std::string plain = "\x89PNG some picture bytes";
    const std::string from = dir.Write("a.png", plain);
    // An empty result means success and any other text is the error; the last argument is false to
    // scramble and true to restore.
    EXPECT_EQ(ConvertPpicFile(from, dir.File("a.ppic"), false), "");
    EXPECT_NE(TempDir::Read(dir.File("a.ppic")), plain);
    // Scrambling keeps the length, so the file is the same size as the picture.
    EXPECT_EQ(TempDir::Read(dir.File("a.ppic")).size(), plain.size());
    EXPECT_EQ(ConvertPpicFile(dir.File("a.ppic"), dir.File("b.png"), true), "");
    EXPECT_EQ(TempDir::Read(dir.File("b.png")), plain);

    EXPECT_NE(ConvertPpicFile(dir.File("missing.png"), dir.File("c.ppic"), false), "");
    EXPECT_NE(ConvertPpicFile(from, dir.File("no/such/folder/c.ppic"), false), "");
    // Above the cap: refused before anything is read (a sparse file).
    const std::string huge = dir.Write("huge.png", "");
    // Truncate makes the empty file one byte over MaxPpicBytes without writing data, so the cap is
    // tested without a large file.
    ASSERT_EQ(truncate(huge.c_str(), static_cast<off_t>(MaxPpicBytes + 1)), 0);
    EXPECT_NE(ConvertPpicFile(huge, dir.File("huge.ppic"), false), "");
}

} // namespace
