/*
 * Holds the one installed LCD output, which the reset hook clears, and forwards Setzer numbers to
 * it or drops them.
 */
#include "midi/LcdOutSeam.h"

#include "foundation/OrgGlobals.h"

namespace {

LcdOutSeam* lcd_ = nullptr;
const OrgResetHook hook([] { lcd_ = nullptr; });

} // namespace

LcdOutSeam* GetLcdOutSeam()
{
    return lcd_;
}

void SetLcdOutSeam(LcdOutSeam* lcd)
{
    lcd_ = lcd;
}

void LcdShowSetzerNumber(int number)
{
    if (lcd_)
        lcd_->ShowSetzerNumber(number);
}
