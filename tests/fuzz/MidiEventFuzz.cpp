// Cuts arbitrary bytes as one MIDI event the way the input thread does: every
// message it hands on is a whole short message (a status byte, then as many
// data bytes as that status takes), and cut again it comes out the same.
#include "FuzzSupport.h"

#include "platform/MidiEventSplitter.h"
#include "platform/MidiPorts.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using fuzz::Check;

namespace {

void Take(void* context, const uint8_t* message, size_t size)
{
    Check(size >= 1 && size <= 3);
    Check(message[0] >= 0x80 && message[0] != 0xF0 && message[0] != 0xF7);
    Check(static_cast<int>(size) == MidiShortMessageLength(message[0]));
    for (size_t i = 1; i < size; ++i)
        Check(message[i] < 0x80);
    auto& out = *static_cast<std::vector<uint8_t>*>(context);
    out.insert(out.end(), message, message + size);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> once;
    MidiEventSplitter::Split(data, size, Take, &once);
    // Running status gives each message its status byte again: at most
    // three bytes out for every byte in.
    Check(once.size() <= 3 * size);
    std::vector<uint8_t> twice;
    MidiEventSplitter::Split(once.data(), once.size(), Take, &twice);
    Check(twice == once);
    return 0;
}
