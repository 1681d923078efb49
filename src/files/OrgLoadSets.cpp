/*
 * Keeps the managed-load sets as 448-bit masks and moves them to and from one key group. Read
 * rebuilds Sets from a count key and pairs of numbered name and data keys. Write and WriteSettings
 * share one writer, so both put out the same keys in the same order. Masks are stored as
 * fixed-width hexadecimal text, with LoadSetBitsToHex and LoadSetBitsFromHex as inverses over 112
 * digits.
 */
#include "files/OrgLoadSets.h"

#include "foundation/DispKeyTable.h"
#include "foundation/OrgIniValues.h"
#include "foundation/OrgUtil.h"

#include <algorithm>

namespace {

// Four bits per hexadecimal digit: 448 / 4 = 112 digits.
constexpr int Digits = 448 / 4;
constexpr int MaxText = 4096;
// The same name in both key forms.
const char* const Group = "LoadSets";

// Matches the mask layout of seven divisions of 64 stops each; the largest index, 6 x 64 + 63 =
// 447, is the mask's last bit.
bool ValidBit(int division, int stop)
{
    return division >= 0 && division <= 6 && stop >= 0 && stop <= 63;
}

// Both writers: the same keys in the same order, plain or over the base.
void WriteSets(const OrgLoadSets& sets, OrgIniValues& values, bool overBase)
{
    const wxString group = Group;
    values.WriteIntegerOverBase(overBase, group, DispKey(DK_NSets),
                                static_cast<int32_t>(sets.Sets.size()), 0, 0);
    values.WriteIntegerOverBase(overBase, group, DispKey(DK_Act), sets.Active, 0, 0);
    for (size_t i = 0; i < sets.Sets.size(); ++i) {
        // Keys count from 1, so Sets[0] is written under name 1 and data 1, which is where Read's
        // loop from k = 1 looks for it.
        const int k = static_cast<int>(i) + 1;
        values.WriteStringOverBase(overBase, group, DispKey(DK_LoadSetNameN, k),
                                   sets.Sets[i].Name, wxString());
        values.WriteStringOverBase(overBase, group, DispKey(DK_DataN, k),
                                   LoadSetBitsToHex(sets.Sets[i].Bits), wxString());
    }
}

} // namespace

bool LoadSetTestBit(const OrgLoadSetBits& bits, int division, int stop)
{
    return ValidBit(division, stop) && bits.test(static_cast<size_t>(division * 64 + stop));
}

void LoadSetSetBit(OrgLoadSetBits& bits, int division, int stop, bool on)
{
    if (ValidBit(division, stop))
        bits.set(static_cast<size_t>(division * 64 + stop), on);
}

wxString LoadSetBitsToHex(const OrgLoadSetBits& bits)
{
    static const char hex[] = "0123456789ABCDEF";
    wxString text;
    text.reserve(Digits);
    // Digits go out most significant first, and each digit takes its top bit first, so a mask with
    // only bit 0 set ends in ...0001.
    for (int digit = Digits - 1; digit >= 0; --digit) {
        int value = 0;
        for (int b = 3; b >= 0; --b)
            value = value * 2 + (bits.test(static_cast<size_t>(digit * 4 + b)) ? 1 : 0);
        text += hex[value];
    }
    return text;
}

OrgLoadSetBits LoadSetBitsFromHex(const wxString& text)
{
    OrgLoadSetBits bits;
    const int length = static_cast<int>(text.length());
    // Digit i from the right carries bits 4i+3..4i.
    for (int i = 0; i < Digits && i < length; ++i) {
        // Anything but a digit counts as 0.
        const int value = std::max(0, HexDigit(text[static_cast<size_t>(length - 1 - i)]));
        // Bit b of the digit's value becomes mask bit 4i + b. For example, a digit worth 10 at i =
        // 0 sets bits 1 and 3.
        for (int b = 0; b < 4; ++b)
            if (value & (1 << b))
                bits.set(static_cast<size_t>(i * 4 + b));
    }
    return bits;
}

void OrgLoadSets::Add(const wxString& name)
{
    Sets.push_back(OrgLoadSet{name, OrgLoadSetBits()});
}

void OrgLoadSets::Delete(int i)
{
    if (i >= 0 && static_cast<size_t>(i) < Sets.size())
        Sets.erase(Sets.begin() + i);
}

void OrgLoadSets::SetName(int i, const wxString& name)
{
    if (i >= 0 && static_cast<size_t>(i) < Sets.size())
        Sets[static_cast<size_t>(i)].Name = name;
}

wxString OrgLoadSets::GetName(int i) const
{
    if (i >= 0 && static_cast<size_t>(i) < Sets.size())
        return Sets[static_cast<size_t>(i)].Name;
    return wxString();
}

// The pointer points into the vector Sets, so a later Add or Delete can leave it dangling.
OrgLoadSetBits* OrgLoadSets::GetBits(int i)
{
    if (i < 0)
        return &AdHoc;
    if (static_cast<size_t>(i) < Sets.size())
        return &Sets[static_cast<size_t>(i)].Bits;
    return nullptr;
}

int OrgLoadSets::FindByBits(const OrgLoadSetBits& bits) const
{
    // The test i-- > 0 runs the unsigned index down from size - 1 to 0 without wrapping, and it
    // skips the loop when there are no sets.
    for (size_t i = Sets.size(); i-- > 0;)
        if (Sets[i].Bits == bits)
            return static_cast<int>(i);
    return -1;
}

void OrgLoadSets::Read(OrgIniValues& values)
{
    // Cleared first, so a read that stops early holds only the sets read so far and none from
    // before.
    Sets.clear();
    const wxString group = Group;
    const int count = values.ReadInteger(group, DispKey(DK_NSets), 0, 999, false);
    // A missing key reads as the lower bound, -2, as does a value out of range
    // after its report: both stand for "(full)".
    Active = values.ReadInteger(group, DispKey(DK_Act), -2, count, false);
    // Because the upper bound is count, Active cannot name a set beyond those read. Folding -2
    // into 0 leaves -1, the ad hoc set, as the only negative value.
    if (Active == -2)
        Active = 0;
    for (int k = 1; k <= count; ++k) {
        const wxString name =
            values.ReadString(group, DispKey(DK_LoadSetNameN, k), MaxText, true);
        const wxString data = values.ReadString(group, DispKey(DK_DataN, k), MaxText, true);
        // Checked after both keys of a set are read. A set whose name or data failed is not added,
        // and AdHoc keeps its earlier value.
        if (!values.errorText.empty())
            return;
        Sets.push_back(OrgLoadSet{name, LoadSetBitsFromHex(data)});
    }
    // Short or empty text parses with the missing high digits as zero bits.
    AdHoc = LoadSetBitsFromHex(values.ReadString(group, DispKey(DK_AdHoc), MaxText, false));
}

void OrgLoadSets::Write(OrgIniValues& values) const
{
    // Passes false, so the keys are written plain rather than against a base.
    WriteSets(*this, values, false);
}

void OrgLoadSets::WriteSettings(OrgIniValues& values, bool overBase) const
{
    WriteSets(*this, values, overBase);
    // No stops chosen by hand reads the same as no key at all.
    values.WriteStringOverBase(overBase, Group, DispKey(DK_AdHoc), LoadSetBitsToHex(AdHoc),
                               LoadSetBitsToHex(OrgLoadSetBits()));
}
