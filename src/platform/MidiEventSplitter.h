#pragma once
// The bytes of one MIDI event, as JACK or the sequencer hands them over, cut
// into whole short messages. An event may pack several messages (two
// note-offs of one instant, with running status or without), a system
// exclusive message before channel messages, and real-time bytes (clock,
// active sensing) anywhere, even inside another message, as MIDI allows:
// every whole message is handed on, each real-time byte alone, and a message
// cut short (by the event's end or another status byte) is dropped alone,
// never read as another. System exclusive is skipped. Fixed storage, no
// allocation: it runs on the MIDI input thread.
#include <cstddef>
#include <cstdint>

class MidiEventSplitter {
public:
    // Called once per whole message with its 1 to 3 bytes.
    using Sink = void (*)(void* context, const uint8_t* message, size_t size);

    // Hands every whole message of `bytes` to `sink`, in order. Running status
    // lasts to the event's end; nothing carries over to the next event.
    static void Split(const uint8_t* bytes, size_t size, Sink sink, void* context);
};
