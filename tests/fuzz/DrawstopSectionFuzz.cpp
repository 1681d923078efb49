// Hands arbitrary text to the drawstop definition reader as the keys of one
// section. The first byte picks the key form, the organ's layout count (1..3)
// and its current layout; the next three bytes its drawstop columns, extra rows
// and extra columns. Every further line "key=value" is one key. The reader must
// not crash, must size every per-layout array to the layout count and keep
// every value in its range, and what it read must survive a write and a second
// read unchanged.
#include "FuzzSupport.h"

#include "foundation/DispKeyTable.h"
#include "files/OrgFile.h"
#include "model/OrgDrawstop.h"

#include <cstddef>
#include <cstdint>

using fuzz::Check;

namespace {

void CheckRanges(const OrgDrawstop& d, const OrgFile& organ)
{
    const size_t layouts = static_cast<size_t>(organ.NLay);
    Check(d.displayedPerLayout.size() == layouts && d.layoutRows.size() == layouts &&
          d.layoutColumns.size() == layouts);
    for (size_t i = 0; i < layouts; ++i) {
        const int row = d.layoutRows[i];
        Check(row >= 1 && row <= 99 + organ.DispExtraDrawstopRows);
        const int columns = row > 99 ? organ.DispExtraDrawstopCols : organ.DispDrawstopCols;
        Check(d.layoutColumns[i] >= 1 && (d.layoutColumns[i] == 1 || d.layoutColumns[i] <= columns));
    }
    Check(d.row == d.layoutRows[organ.CurrLay] && d.column == d.layoutColumns[organ.CurrLay]);
    Check(d.imageNum >= 1 && d.imageNum <= 2 && d.buttonStyle >= 0 && d.buttonStyle <= 15);
    Check(d.midiKey >= 0 && d.midiKey <= 127 && d.midiKey2 >= 0 && d.midiKey2 <= 255);
    Check(d.midiChannel >= 1 && d.midiChannel <= 16);
    Check(d.feedback >= 0 && d.feedback <= 4095);
    Check(d.midiType == 0 || d.midiType == 0x90 || d.midiType == 0xB0 || d.midiType == 0xC0);
}

bool SameDefinition(const OrgDrawstop& a, const OrgDrawstop& b)
{
    return a.name == b.name && a.number == b.number && a.shortcutKey == b.shortcutKey &&
           a.displayedPerLayout == b.displayedPerLayout && a.displayed == b.displayed &&
           a.layoutRows == b.layoutRows && a.layoutColumns == b.layoutColumns &&
           a.row == b.row && a.column == b.column && a.invertedDisplay == b.invertedDisplay &&
           a.imageNum == b.imageNum && a.buttonStyle == b.buttonStyle && a.links == b.links &&
           a.midiKey == b.midiKey && a.midiKey2 == b.midiKey2 &&
           a.midiChannel == b.midiChannel && a.midiType == b.midiType &&
           a.feedback == b.feedback && a.midiInvert == b.midiInvert && a.hidden == b.hidden &&
           a.crescendoMask == b.crescendoMask;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::UsePrompt();
    if (size < 4)
        return 0;
    fuzz::TestOrgan organ(data[0]);
    organ->NLay = static_cast<int16_t>(1 + (data[0] >> 1) % 3);
    organ->CurrLay = static_cast<int16_t>((data[0] >> 3) % organ->NLay);
    organ->DispDrawstopCols = static_cast<int16_t>(data[1] % 20);
    organ->DispExtraDrawstopRows = static_cast<int16_t>(data[2] % 5);
    organ->DispExtraDrawstopCols = static_cast<int16_t>(data[3] % 20);
    const wxString group = DispKeyMode == 0 ? "Stop012" : "Stp12";

    OrgIniFile file;
    fuzz::FillSection(file, group, data + 4, size - 4);

    OrgDrawstop drawstop;
    fuzz::ReadFrom(drawstop, file, group);
    CheckRanges(drawstop, *organ);

    OrgDrawstop again;
    fuzz::Reread(drawstop, again, group);
    Check(SameDefinition(drawstop, again));
    return 0;
}
