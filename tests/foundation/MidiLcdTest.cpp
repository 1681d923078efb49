// The LCD and seven-segment protocol, read back from the real MIDI manager's
// output over fake ports.
#include "foundation/MidiLcd.h"
#include "foundation/OrgConfig.h"
#include "midi/OrgMidi.h"
#include "support/FakeMidiPorts.h"
#include "support/TestSettings.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Message = FakeMidiOutput::Message;
using Messages = std::vector<Message>;

// A line start and its characters on channel index `ch`.
Messages Line(int ch, int line, const std::string& text)
{
    Messages m{{0xB0 + ch, 83, line == 0 ? 0 : 64}};
    for (unsigned char c : text)
        m.push_back(c >= 128 ? Message{0xB0 + ch, 81, c - 128} : Message{0xB0 + ch, 80, c});
    return m;
}

Messages Digit(int ch, int address, int pattern)
{
    // A digit is sent as its address on controller 9 and then its segment pattern on controller
    // 41.
    return {{0xB0 + ch, 9, address}, {0xB0 + ch, 41, pattern}};
}

Messages operator+(Messages a, const Messages& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct Driver {
    int address;
    int type;
};

class LcdTest : public ::testing::Test {
protected:
    void SetUp() override { config = &settings.Open(); }

    // Fills all four driver slots, and slots past the given drivers get address 0 and type 0.
    void Configure(int lcdChannel, const std::vector<Driver>& drivers)
    {
        config->SetMidiLcdChannel(lcdChannel);
        for (int n = 0; n < 4; ++n) {
            const bool used = n < static_cast<int>(drivers.size());
            config->SetMidi7SegChannel(n, used ? drivers[n].address : 0);
            config->SetMidi7SegType(n, used ? drivers[n].type : 0);
        }
    }

    TestSettings settings;
    OrgConfig* config = nullptr;
    FakeMidiOutput out;
};

TEST_F(LcdTest, GoldenBytes)
{
    struct Case {
        const char* what;
        int lcd;
        std::vector<Driver> drivers;
        std::function<void()> call;
        Messages sent;
    };
    // An LCD channel of 1, 3 or 16 sends on channel index 0, 2 or 15, and 0 means no LCD. In the
    // crescendo bar each star stands for two steps, with an odd step shown as "-": 5 gives "**-",
    // 9 gives "****-" and 32 gives sixteen stars.
    const Case cases[] = {
        {"step 5", 1, {}, [] { LcdShowCrescendo(5); }, Line(0, 0, "05 **-" + std::string(13, ' '))},
        {"step 32", 3, {}, [] { LcdShowCrescendo(32); }, Line(2, 0, "32 ****************")},
        {"step 0 after 9",
         1,
         {},
         [] {
             LcdShowCrescendo(9);
             LcdShowCrescendo(0);
         },
         Line(0, 0, "09 ****-" + std::string(11, ' ')) + Line(0, 0, "00 " + std::string(16, ' '))},
        {"driver shows the step",
         0,
         {{4, 0xF2}},
         [] { LcdShowCrescendo(17); },
         Digit(1, 0, 0x06) + Digit(1, 1, 0x07)},
        {"driver shows enclosure 3",
         0,
         {{4, 0xF2}},
         [] { LcdShowEnclosure(2, 64); },
         Digit(1, 2, 0x7C) + Digit(1, 3, 0x66)},
        {"driver at 48",
         0,
         {{48, 0x0F}},
         [] {
             LcdShowCrescendo(26);
             LcdShowEnclosure(0, 127);
         },
         Digit(15, 34, 0x5B) + Digit(15, 35, 0x7C) + Digit(15, 32, 0x5B) + Digit(15, 33, 0x07)},
        {"setzer 300",
         2,
         {{8, 255}, {1, 0xF0}, {9, 255}},
         [] { LcdShowSetzerNumber(300); },
         Messages{{0xB1, 84, 2}, {0xB1, 85, 44}} + Digit(2, 17, 0x4F) + Digit(2, 18, 0x3F) +
             Digit(2, 19, 0x3F) + Digit(2, 33, 0x4F) + Digit(2, 34, 0x3F) + Digit(2, 35, 0x3F)},
        {"reset",
         1,
         {{2, 255}, {4, 0x10}},
         [] { LcdReset(); },
         Line(0, 0, "00" + std::string(18, ' ')) + Line(0, 1, "    Setzer: 000     ") +
             Messages{{0xB0, 9, 20}, {0xB0, 41, 0}} + Digit(0, 16, 0) + Digit(0, 17, 0x3F) +
             Digit(0, 18, 0x3F) + Digit(0, 19, 0x3F) + Messages{{0xB1, 9, 4}, {0xB1, 41, 1}} +
             Digit(1, 0, 0x3F) + Digit(1, 1, 0x3F) + Digit(1, 2, 0x3F) + Digit(1, 3, 0x3F)},
        {"banner",
         16,
         {},
         [] { LcdShowBanner(); },
         Line(15, 0, "      Pelmora       ") + Line(15, 1, std::string(20, ' '))},
        {"no LCD: no banner", 0, {{4, 0xF2}}, [] { LcdShowBanner(); }, {}},
        {"out-of-range enclosure",
         0,
         {{4, 0x66}},
         [] {
             // Enclosure indices 6 and -1 are out of range, so neither call sends anything.
             LcdShowEnclosure(6, 50);
             LcdShowEnclosure(-1, 50);
         },
         {}},
    };
    // Each case configures, resets and then clears the output, so only messages from its own call
    // are compared.
    for (const Case& c : cases) {
        Configure(c.lcd, c.drivers);
        LcdReset();
        out.Clear();
        c.call();
        EXPECT_EQ(out.Sent(), c.sent) << c.what;
    }
}

TEST_F(LcdTest, CachesSendEachValueOnce)
{
    Configure(1, {{4, 0x2F}});
    LcdReset();
    LcdShowCrescendo(7);
    LcdShowEnclosure(2, 64);
    LcdShowSetzerNumber(12);
    out.Clear();

    // Moving the LCD to another channel does not resend the values, because the caches hold
    // values, not destinations.
    config->SetMidiLcdChannel(5);
    LcdShowCrescendo(7);
    LcdShowEnclosure(2, 64);
    LcdShowSetzerNumber(12);
    EXPECT_TRUE(out.Sent().empty());

    LcdReset();
    out.Clear();
    LcdShowEnclosure(2, 64);
    EXPECT_EQ(out.Sent(), Digit(1, 0, 0x7C) + Digit(1, 1, 0x66)) << "the reset forgot it";

    // Without an output listed the caches follow and nothing is sent.
    out.ports.RemoveOutput("Out");
    out.midi->RefreshOutputList();
    ASSERT_EQ(MidiOutputDeviceCount(), 0);
    LcdShowCrescendo(9);
    LcdShowSetzerNumber(13);
    LcdShowBanner();
    out.ports.AddOutput("Out");
    out.midi->RefreshOutputList();
    wxString name = "Out";
    out.midi->OpenOutputByName(name);
    out.Clear();
    LcdShowCrescendo(9);
    LcdShowSetzerNumber(13);
    EXPECT_TRUE(out.Sent().empty());
}

} // namespace
