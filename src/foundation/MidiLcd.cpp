/*
 * Mirrors the crescendo step, enclosure values and Setzer number onto an LCD and onto
 * seven-segment drivers, both reached only through MIDI controller messages on channels read from
 * g_orgConfig. Each show call compares its value with a cached last value and returns early on a
 * repeat, updating the cache before any output-device check. LcdReset clears the caches and
 * redraws both kinds of display to zeros, while LcdShowBanner writes only the LCD.
 */
#include "foundation/MidiLcd.h"

#include "foundation/OrgConfig.h"
#include "platform/OrgGlobals.h"
#include "foundation/MidiOutput.h"

#include <cstdint>
#include <cstring>

// Segment pattern for each decimal digit, indexed by the digit.
const unsigned char SevenSegDigitPatterns[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66,
                                                 0x6D, 0x7C, 0x07, 0x7F, 0x6F};

namespace {

constexpr int EnclosureGroups = 6;
// A driver of type 255 shows the Setzer number; any other type names by nibble what its two digit
// pairs show.
constexpr int SetzerDriver = 255;
constexpr int CrescendoNibble = 15;

// Five blanks, the product text, five blanks.
constexpr char Banner[] = "      Pelmora       ";
constexpr char SetzerLine[] = "    Setzer: 000     ";

// The caches start at 0, so a first call with the value 0 sends nothing.
uint8_t crescendoCache = 0;
int32_t setzerCache = 0;
int32_t enclosureCache[EnclosureGroups] = {};

const OrgResetHook hook([] {
    crescendoCache = 0;
    setzerCache = 0;
    for (int32_t& v : enclosureCache)
        v = 0;
});

bool OutputListed()
{
    return MidiOutputDeviceCount() > 0;
}

// The LCD's channel index, or -1 without an LCD.
int LcdChannel()
{
    const int channel = g_orgConfig != nullptr ? g_orgConfig->GetMidiLcdChannel() : 0;
    // A setting of 1..16 becomes index 0..15, so 5 gives 4; 0 or any other value means no LCD.
    return channel >= 1 && channel <= 16 ? channel - 1 : -1;
}

void Controller(int channel, int controller, int value)
{
    SendShort(static_cast<uint8_t>(0xB0 | channel), static_cast<uint8_t>(controller),
              static_cast<uint8_t>(value & 0x7F));
}

void Character(int channel, unsigned char c)
{
    // Bytes from 128 up go on controller 81 less 128, the rest on controller 80.
    if (c >= 128)
        Controller(channel, 81, c - 128);
    else
        Controller(channel, 80, c);
}

void Line(int channel, int line, const char* text)
{
    Controller(channel, 83, line == 0 ? 0 : 64);
    for (const char* p = text; *p != 0; ++p)
        Character(channel, static_cast<unsigned char>(*p));
}

struct Driver {
    int channel = 0; // index 0..15
    int base = 0;    // 16 × digit block
    int type = 0;
};

// Driver n, or false when it is not used.
bool GetDriver(int n, Driver& driver)
{
    const int v = g_orgConfig != nullptr ? g_orgConfig->GetMidi7SegChannel(n) : 0;
    // Settings 1..48 cover 16 channels of three 16-address blocks each: 5 gives channel 1, base
    // 16.
    if (v < 1 || v > 48)
        return false;
    driver.channel = (v - 1) / 3;
    driver.base = 16 * ((v - 1) % 3);
    driver.type = g_orgConfig->GetMidi7SegType(n);
    return true;
}

void Digit(const Driver& driver, int digit, int pattern)
{
    Controller(driver.channel, 9, driver.base + digit);
    Controller(driver.channel, 41, pattern);
}

// A two-digit value on digits `first` and first + 1.
void TwoDigits(const Driver& driver, int first, int value)
{
    Digit(driver, first, SevenSegDigitPatterns[(value / 10) % 10]);
    Digit(driver, first + 1, SevenSegDigitPatterns[value % 10]);
}

template <typename F> void ForEachDriver(F f)
{
    for (int n = 0; n < OrgConfig::SevenSegCount; ++n) {
        Driver driver;
        if (GetDriver(n, driver))
            f(driver);
    }
}

} // namespace

void LcdShowBanner()
{
    const int channel = LcdChannel();
    if (channel < 0 || !OutputListed())
        return;
    char blanks[21];
    std::memset(blanks, ' ', 20);
    blanks[20] = 0;
    Line(channel, 0, Banner);
    Line(channel, 1, blanks);
}

void LcdReset()
{
    // The caches clear even without an output device, so the next show calls send again.
    crescendoCache = 0;
    setzerCache = 0;
    for (int32_t& v : enclosureCache)
        v = 0;
    if (!OutputListed())
        return;
    const int channel = LcdChannel();
    if (channel >= 0) {
        Line(channel, 0, "00                  ");
        Line(channel, 1, SetzerLine);
    }
    ForEachDriver([](const Driver& driver) {
        const bool setzer = driver.type == SetzerDriver;
        Controller(driver.channel, 9, driver.base + 4);
        Controller(driver.channel, 41, setzer ? 0 : 1);
        for (int d = 0; d < 4; ++d)
            Digit(driver, d, setzer && d == 0 ? 0 : SevenSegDigitPatterns[0]);
    });
}

void LcdShowCrescendo(int step)
{
    // Compared as a byte, so 256 matches a cached 0; a step cached while no device is listed is
    // not sent again later.
    if (static_cast<uint8_t>(step) == crescendoCache)
        return;
    crescendoCache = static_cast<uint8_t>(step);
    if (!OutputListed())
        return;
    // Clamped after caching, so -1 is stored as 255 but shown as 0.
    if (step < 0)
        step = 0;
    const int channel = LcdChannel();
    if (channel >= 0) {
        Controller(channel, 83, 0);
        Character(channel, static_cast<unsigned char>('0' + step / 10));
        Character(channel, static_cast<unsigned char>('0' + step % 10));
        Character(channel, ' ');
        // Sixteen bar cells hold step / 2 stars plus a '-' for an odd step; step 7 gives "07 ***-"
        // and twelve blanks.
        for (int i = 0; i < 16; ++i) {
            char c = ' ';
            if (i < step / 2)
                c = '*';
            else if (i == step / 2 && step % 2 == 1)
                c = '-';
            Character(channel, static_cast<unsigned char>(c));
        }
    }
    ForEachDriver([step](const Driver& driver) {
        if (driver.type == SetzerDriver)
            return;
        // The high nibble chooses what digits 0 and 1 show and the low nibble digits 2 and 3: 15
        // the crescendo, 0..5 an enclosure, so type 0xF2 shows the crescendo and then enclosure 2.
        if ((driver.type >> 4 & 0x0F) == CrescendoNibble)
            TwoDigits(driver, 0, step);
        if ((driver.type & 0x0F) == CrescendoNibble)
            TwoDigits(driver, 2, step);
    });
}

void LcdShowEnclosure(int index, int value)
{
    // The cache has one entry per enclosure input; anything else is no enclosure.
    if (index < 0 || index >= EnclosureGroups)
        return;
    // This call makes no output-device check and writes no LCD text; only the drivers are updated.
    if (value == enclosureCache[index])
        return;
    enclosureCache[index] = value;
    if (value < 0)
        value = 0;
    ForEachDriver([index, value](const Driver& driver) {
        if (driver.type == SetzerDriver)
            return;
        if ((driver.type >> 4 & 0x0F) == index)
            TwoDigits(driver, 0, value);
        if ((driver.type & 0x0F) == index)
            TwoDigits(driver, 2, value);
    });
}

void LcdShowSetzerNumber(int number)
{
    if (number == setzerCache)
        return;
    setzerCache = number;
    if (!OutputListed())
        return;
    if (number < 0)
        number = 0;
    const int channel = LcdChannel();
    if (channel >= 0) {
        // The number is split into 7-bit halves: 300 sends 2 on controller 84 and 44 on controller
        // 85.
        Controller(channel, 84, (number >> 7) & 0x7F);
        Controller(channel, 85, number & 0x7F);
    }
    ForEachDriver([number](const Driver& driver) {
        if (driver.type != SetzerDriver)
            return;
        // Digits 1 to 3 hold hundreds, tens and units, so 1234 shows 234.
        Digit(driver, 1, SevenSegDigitPatterns[(number / 100) % 10]);
        Digit(driver, 2, SevenSegDigitPatterns[(number / 10) % 10]);
        Digit(driver, 3, SevenSegDigitPatterns[number % 10]);
    });
}
