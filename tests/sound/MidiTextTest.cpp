/*
 * Checks that hex text typed by the user is split into words of one byte each, built into MIDI
 * messages and sent through the output thread. The first bad word stops the text, and the message
 * names that word, cut to 40 characters plus an ellipsis. In check-only mode the same errors come
 * back but nothing is queued. MidiLog hooks the fake output's send callback and files each message
 * by the thread that sent it, so each test can tell queued sends from immediate ones.
 */
#include "sound/OrgSound.h"

#include "support/FakeMidiPorts.h"

#include <gtest/gtest.h>

#include <array>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Message = std::array<int, 3>;

// What reaches the MIDI output through the real manager: `now` what was sent
// on the calling thread, Queued() what the output thread sent.
class MidiLog {
public:
    MidiLog()
    {
        // Copies at most three bytes and leaves the rest as 0, so a two-byte program change
        // compares as {0xC0, 5, 0}.
        out.ports.onSend = [this](const FakeMidiPorts::Sent& sent) {
            Message m{0, 0, 0};
            for (size_t i = 0; i < sent.bytes.size() && i < m.size(); ++i)
                m[i] = sent.bytes[i];
            // The output thread runs this callback while the test thread may be reading, so both
            // vectors are only touched under the mutex.
            std::lock_guard<std::mutex> lock(mutex);
            (std::this_thread::get_id() == caller ? now : queued).push_back(m);
        };
    }
    std::vector<Message> Queued()
    {
        out.Sent(); // waits for the output thread
        std::lock_guard<std::mutex> lock(mutex);
        return queued;
    }
    // Captured at construction, so a MidiLog must be built on the test thread; a send from any
    // other thread counts as queued.
    const std::thread::id caller = std::this_thread::get_id();
    std::mutex mutex;
    std::vector<Message> now, queued;
    // Declared last so it is destroyed first, before the mutex and vectors its callback writes to.
    FakeMidiOutput out;
};

TEST(MidiText, ParsesSendsAndStopsAtTheFirstFault)
{
    struct Case {
        const char* text;
        std::string error; // UTF-8
        std::vector<Message> sent;
    };
    // A long word is named by its first 40 characters.
    const std::string forty = "0123456789ABCDEFGHIJ0123456789ABCDEFGHIJ";
    // 1000 characters that are not hex; the error shows only the first 40 and an ellipsis.
    const std::string notHex = forty + std::string(960, 'x');
    const std::string afterAMessage = "90 3C 7F " + notHex;
    // Only valid hex digits, but far too large for a byte, so the error is "Out of range" rather
    // than a hex error.
    const std::string longHex = std::string(40, '9') + std::string(960, '0');
    // Exactly 40 characters, so the word is shown whole with no ellipsis.
    const std::string fortyWrong(40, 'x');
    // Extra data bytes repeat the last command ("C0 05 06" sends two program changes). A real-time
    // byte such as F8 goes out at once without breaking the pending note. A new command drops an
    // unfinished message. A tab does not split words. Messages completed before a fault are still
    // sent.
    const Case cases[] = {
        {"", "", {}},
        {"   ", "", {}},
        {"90 3C 7F 3E 7F", "", {{0x90, 0x3C, 0x7F}, {0x90, 0x3E, 0x7F}}},
        {"903C7F", "Out of range: '903C7F'", {}},
        {"C0 05", "", {{0xC0, 0x05, 0}}},
        {"C0 05 06", "", {{0xC0, 5, 0}, {0xC0, 6, 0}}},
        {"3C", "Start MIDI message with a command byte!", {}},
        {"F0 7E 7F F7", "Cannot send SysEx message: 'F0'", {}},
        {"90 3C F8 7F", "", {{0xF8, 0, 0}, {0x90, 0x3C, 0x7F}}},
        {"90 3C 80 40", "", {{0x80, 0x3C, 0x40}}},
        {"90 3C", "", {}},
        {"9G", "Not a valid hexa number: '9G'", {}},
        {"90 3C 7F 9G 11", "Not a valid hexa number: '9G'", {{0x90, 0x3C, 0x7F}}},
        {"-1", "Out of range: '-1'", {}},
        {"90 3C\t7F", "Not a valid hexa number: '3C\t7F'", {}},
        {notHex.c_str(), "Not a valid hexa number: '" + forty + "\u2026'", {}},
        {afterAMessage.c_str(),
         "Not a valid hexa number: '" + forty + "\u2026'",
         {{0x90, 0x3C, 0x7F}}},
        {longHex.c_str(), "Out of range: '" + std::string(40, '9') + "\u2026'", {}},
        {fortyWrong.c_str(), "Not a valid hexa number: '" + fortyWrong + "'", {}},
        // 0xF5 is queued but begins no message a device takes.
        {"F5 90 3C 40", "", {{0x90, 0x3C, 0x40}}},
    };
    for (const Case& c : cases) {
        for (bool checkOnly : {false, true}) {
            MidiLog midi;
            // Each case runs twice, and check-only must give the same error text as a real send.
            EXPECT_EQ(SendMidiHexText(c.text, checkOnly).utf8_string(), c.error) << c.text;
            EXPECT_EQ(midi.Queued(), checkOnly ? std::vector<Message>{} : c.sent) << c.text;
            // Nothing goes out directly on the calling thread; every send from the text passes
            // through the output thread.
            EXPECT_TRUE(midi.now.empty());
        }
    }
}

// Panic sends on the calling thread itself: one controller-123 message per channel, 0xB0 through
// 0xBF in order, and nothing is queued.
TEST(MidiText, PanicSilencesEveryChannelAtOnceInOrder)
{
    MidiLog midi;
    MidiPanic();
    std::vector<Message> expected;
    for (int status = 0xB0; status <= 0xBF; ++status)
        expected.push_back({status, 123, 0});
    EXPECT_EQ(midi.now, expected);
    EXPECT_TRUE(midi.Queued().empty());
}

} // namespace
