#include "files/PpicCipher.h"

#include <fstream>
#include <iterator>
#include <vector>

namespace {

// The format's key material: two 16-byte blocks and the chain's start value.
constexpr uint8_t AddBlock[16] = {0x3d, 0x91, 0x6e, 0x27, 0xc4, 0x58, 0xb2, 0x0f,
                                  0x7a, 0xe3, 0x19, 0xd6, 0x45, 0x8c, 0xf0, 0x63};
constexpr uint8_t XorBlock[16] = {0xa7, 0x1c, 0x52, 0xe9, 0x36, 0x8b, 0xfd, 0x40,
                                  0x94, 0x2e, 0x6b, 0xd1, 0x07, 0xc8, 0x5f, 0xb3};
constexpr uint8_t ChainStart = 0x5a;

// Byte i: add the first block's byte i mod 16, mix with the second block's
// byte picked by the 16-byte block number and with the previous scrambled byte.
// The chaining makes equal plain blocks look different.
inline uint8_t Mask(size_t i, uint8_t previous)
{
    return static_cast<uint8_t>(XorBlock[(i / 16 + i) % 16] ^ previous);
}

} // namespace

void ScramblePpic(uint8_t* data, size_t size)
{
    uint8_t previous = ChainStart;
    for (size_t i = 0; i < size; ++i) {
        const uint8_t added = static_cast<uint8_t>(data[i] + AddBlock[i % 16]);
        data[i] = static_cast<uint8_t>(added ^ Mask(i, previous));
        previous = data[i];
    }
}

void DescramblePpic(uint8_t* data, size_t size)
{
    uint8_t previous = ChainStart;
    for (size_t i = 0; i < size; ++i) {
        const uint8_t scrambled = data[i];
        data[i] = static_cast<uint8_t>((scrambled ^ Mask(i, previous)) - AddBlock[i % 16]);
        previous = scrambled;
    }
}

std::string ConvertPpicFile(const std::string& from, const std::string& to, bool descramble)
{
    std::ifstream in(from, std::ios::binary | std::ios::ate);
    if (!in)
        return "cannot open " + from;
    const std::streamoff length = in.tellg();
    if (length < 0)
        return "cannot read " + from;
    if (static_cast<uint64_t>(length) > MaxPpicBytes)
        return from + " is larger than " + std::to_string(MaxPpicBytes) + " bytes";
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), length))
        return "cannot read " + from;
    if (descramble)
        DescramblePpic(bytes.data(), bytes.size());
    else
        ScramblePpic(bytes.data(), bytes.size());
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    if (!out.write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size())) ||
        !out.flush())
        return "cannot write " + to;
    return {};
}
