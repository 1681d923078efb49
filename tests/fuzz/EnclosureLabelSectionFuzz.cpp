// Hands arbitrary text to the enclosure and label definition readers as the
// keys of one section. The first byte picks the key form (bit 0) and the
// reader (bit 1); the second the organ's number of layouts (1..4) and its
// current layout; the third the console size. Every further line "key=value"
// is one key. The readers must not crash, must keep every value within the
// range the program relies on, and what they read must survive a write and a
// second read unchanged.
#include "FuzzSupport.h"

#include "foundation/DispKeyTable.h"
#include "files/OrgFile.h"
#include "model/OrgEnclosure.h"
#include "model/OrgLabel.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

using fuzz::Check;
using fuzz::Within;

namespace {

bool SameCommon(const OrgDispControl& a, const OrgDispControl& b)
{
    return a.name == b.name && a.shortcutKey == b.shortcutKey && a.displayed == b.displayed &&
           a.fontName == b.fontName && a.size == b.size && a.bold == b.bold &&
           a.italic == b.italic && a.graved == b.graved && a.textColour == b.textColour;
}

void CheckEnclosure(OrgIniFile& file, const wxString& group)
{
    OrgEnclosure enclosure;
    fuzz::ReadFrom(enclosure, file, group);
    Check(Within(enclosure.minimumLevel, 0, 100));
    Check(Within(enclosure.midiInputNumber, 1, 6));
    Check(enclosure.GetPosition() == 127);
    for (int v : {-1000, 0, 3, 64, 126, 127, 128, 100000}) {
        enclosure.SetValue(v);
        Check(Within(enclosure.GetPosition(), 0, 127));
    }

    OrgEnclosure again;
    fuzz::Reread(enclosure, again, group);
    Check(again.minimumLevel == enclosure.minimumLevel);
    Check(again.midiInputNumber == enclosure.midiInputNumber);
    Check(SameCommon(again, enclosure));

    OrgEnclosure third;
    fuzz::Reread(again, third, group);
    Check(SameCommon(third, again) && third.displayedPerLayout == again.displayedPerLayout);
}

bool SameLabel(const OrgLabel& a, const OrgLabel& b)
{
    return a.layoutColumns == b.layoutColumns && a.layoutRows == b.layoutRows && a.row == b.row &&
           a.column == b.column && a.imageNum == b.imageNum &&
           a.backgroundColour == b.backgroundColour && a.frameColour == b.frameColour &&
           a.fillBackground == b.fillBackground && a.frameWidth == b.frameWidth &&
           a.padWidth == b.padWidth && a.fixedWidth == b.fixedWidth &&
           a.fixedHeight == b.fixedHeight && a.imageFile == b.imageFile && SameCommon(a, b);
}

void CheckLabel(OrgIniFile& file, const wxString& group, const OrgFile& organ)
{
    OrgLabel label;
    fuzz::ReadFrom(label, file, group);
    Check(static_cast<int>(label.layoutColumns.size()) == organ.NLay);
    Check(static_cast<int>(label.layoutRows.size()) == organ.NLay);
    for (int i = 0; i < organ.NLay; ++i) {
        Check(Within(label.layoutColumns[i], 1, std::max<int>(1, organ.DispScreenSizeHoriz)));
        Check(Within(label.layoutRows[i], 1, std::max<int>(1, organ.DispScreenSizeVert)));
    }
    Check(Within(label.imageNum, 0, 13));
    Check(Within(label.frameWidth, 0, 9) && Within(label.padWidth, 0, 20));
    Check(Within(label.fixedWidth, 1, organ.DispScreenSizeHoriz));
    Check(Within(label.fixedHeight, 1, organ.DispScreenSizeVert));
    label.UpdateRect();
    Check(label.rect.width > 0 && label.rect.height > 0);

    OrgLabel again;
    fuzz::Reread(label, again, group);
    Check(SameLabel(again, label));

    OrgLabel third;
    fuzz::Reread(again, third, group);
    Check(SameLabel(third, again) && third.displayedPerLayout == again.displayedPerLayout);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::UsePrompt();
    if (size < 3)
        return 0;
    fuzz::TestOrgan organ(data[0]);
    const bool label = (data[0] & 2) != 0;
    const int layouts = 1 + data[1] % 4;
    organ->SetLayoutCount(layouts);
    organ->CurrLay = static_cast<int16_t>((data[1] >> 2) % layouts);
    // Wide enough for the largest multiple of the default size (4 x 78 by 4 x 22).
    organ->DispScreenSizeHoriz = static_cast<int16_t>(320 + 16 * (data[2] & 15));
    organ->DispScreenSizeVert = static_cast<int16_t>(100 + 16 * (data[2] >> 4));
    organ->NumberOfEnclosures = 1;
    const wxString group = label ? DispKey(DK_LabelN, 1) : DispKey(DK_EnclosureN, 1);

    OrgIniFile file;
    fuzz::FillSection(file, group, data + 3, size - 3);

    if (label)
        CheckLabel(file, group, *organ);
    else
        CheckEnclosure(file, group);
    return 0;
}
