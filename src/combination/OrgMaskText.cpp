/*
 * Converts registration masks to and from fixed-width hex text; the per-kind wrappers supply their
 * bit widths from OrgRegSet.
 */
#include "combination/OrgMaskText.h"

#include "combination/OrgRegSet.h"

namespace {

uint64_t LowBits(int width)
{
    // Shifting a 64-bit value by 64 is undefined, so full width takes all bits directly; for
    // example, width 10 gives 0x3FF.
    return width >= 64 ? ~uint64_t(0) : (uint64_t(1) << width) - 1;
}

int HexDigit(wxUniChar c)
{
    const auto v = c.GetValue();
    if (v >= '0' && v <= '9')
        return static_cast<int>(v - '0');
    if (v >= 'A' && v <= 'F')
        return static_cast<int>(v - 'A' + 10);
    if (v >= 'a' && v <= 'f')
        return static_cast<int>(v - 'a' + 10);
    return 0;
}

} // namespace

wxString MaskToText(uint64_t mask, int width)
{
    if (width <= 0)
        return wxString();
    // Bits above width are dropped before the zero test, so a mask holding only such bits also
    // gives the empty text.
    mask &= LowBits(width);
    if (mask == 0)
        return wxString();
    static const char digits[] = "0123456789ABCDEF";
    // There is one digit per four bits, rounded up: width 10 gives 3 digits, so mask 0x5 becomes
    // 005.
    const int count = (width + 3) / 4;
    wxString text;
    for (int i = count - 1; i >= 0; --i)
        text += wxUniChar(digits[(mask >> (4 * i)) & 0xF]);
    return text;
}

uint64_t TextToMask(const wxString& text, int width)
{
    uint64_t mask = 0;
    // Shifting the digits in from the right keeps exactly the last bits.
    for (const wxUniChar c : text)
        mask = (mask << 4) | static_cast<uint64_t>(HexDigit(c));
    // Example: 1FF with width 5 reads as 0x1FF and keeps 0x1F; with width 16 it stays 0x1FF.
    return mask & LowBits(width);
}

wxString StopMaskToText(uint64_t mask)
{
    return MaskToText(mask, OrgRegSet::StopBits);
}

wxString CouplerMaskToText(uint64_t mask)
{
    return MaskToText(mask, OrgRegSet::CouplerBits);
}

wxString TremulantMaskToText(uint32_t mask)
{
    return MaskToText(mask, OrgRegSet::TremulantBits);
}

wxString DivCouplerMaskToText(uint32_t mask)
{
    return MaskToText(mask, OrgRegSet::DivCouplerBits);
}

uint64_t TextToStopMask(const wxString& text)
{
    return TextToMask(text, OrgRegSet::StopBits);
}

uint64_t TextToCouplerMask(const wxString& text)
{
    return TextToMask(text, OrgRegSet::CouplerBits);
}

uint32_t TextToTremulantMask(const wxString& text)
{
    return static_cast<uint32_t>(TextToMask(text, OrgRegSet::TremulantBits));
}

uint32_t TextToDivCouplerMask(const wxString& text)
{
    return static_cast<uint32_t>(TextToMask(text, OrgRegSet::DivCouplerBits));
}
