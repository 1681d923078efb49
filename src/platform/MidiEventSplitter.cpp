#include "platform/MidiEventSplitter.h"

#include "platform/MidiPorts.h"

void MidiEventSplitter::Split(const uint8_t* bytes, size_t size, Sink sink, void* context)
{
    if (!bytes || !sink)
        return;
    uint8_t message[3] = {};
    size_t have = 0;     // bytes of the message in progress
    size_t need = 0;     // its whole length; 0 when none is in progress
    uint8_t running = 0; // the channel status data bytes alone continue
    bool sysEx = false;
    for (size_t at = 0; at < size; ++at) {
        const uint8_t b = bytes[at];
        if (b >= 0xF8) {
            // Real time: stands alone and leaves what it interrupts whole.
            sink(context, &b, 1);
            continue;
        }
        if (b >= 0x80) {
            // Any other status byte ends what was in progress: a message cut
            // short is dropped, an unterminated system exclusive ends.
            need = have = 0;
            sysEx = false;
            if (b == 0xF0 || b == 0xF7) {
                sysEx = b == 0xF0;
                running = 0;
                continue;
            }
            const int length = MidiShortMessageLength(b);
            running = b < 0xF0 ? b : 0; // system common cancels running status
            if (length <= 0)
                continue; // undefined (0xF4, 0xF5): nothing follows it
            message[0] = b;
            have = 1;
            need = static_cast<size_t>(length);
        } else {
            if (sysEx)
                continue;
            if (need == 0) {
                if (running == 0)
                    continue; // a data byte without status
                message[0] = running;
                have = 1;
                need = static_cast<size_t>(MidiShortMessageLength(running));
            }
            message[have++] = b;
        }
        if (have == need) {
            sink(context, message, need);
            need = have = 0;
        }
    }
}
