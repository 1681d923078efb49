// Hands arbitrary text to the push-button definition reader as the keys of one
// section. The first byte picks the key form, the organ's layout count (1..3)
// and its current layout; the next two bytes its button columns and extra
// button rows. Every further line "key=value" is one key. The reader must not
// crash, must size every per-layout array to the layout count and keep every
// value in its range, and what it read must survive a write and a second read.
#include "FuzzSupport.h"

#include "combination/OrgPushbutton.h"
#include "foundation/DispKeyTable.h"
#include "files/OrgFile.h"

#include <cstddef>
#include <cstdint>

using fuzz::Check;

namespace {

void CheckRanges(const OrgPushbutton& b, const OrgFile& organ)
{
    const size_t layouts = static_cast<size_t>(organ.NLay);
    Check(b.displayedPerLayout.size() == layouts && b.layoutRows.size() == layouts &&
          b.layoutColumns.size() == layouts);
    for (size_t i = 0; i < layouts; ++i) {
        Check(b.layoutRows[i] >= 0 && b.layoutRows[i] <= 99 + organ.DispExtraButtonRows);
        Check(b.layoutColumns[i] >= 1 &&
              (b.layoutColumns[i] == 1 || b.layoutColumns[i] <= organ.DispButtonCols));
    }
    Check(b.row == b.layoutRows[organ.CurrLay] && b.column == b.layoutColumns[organ.CurrLay]);
    Check(b.imageNum >= 1 && b.imageNum <= 14);
    Check(b.midiKey >= 0 && b.midiKey <= 127);
    Check(b.midiChannel >= 1 && b.midiChannel <= 16);
    Check(b.feedback >= 0 && b.feedback <= 4095);
    Check(b.midiType == 0 || b.midiType == 0x90 || b.midiType == 0xC0);
}

bool SameDefinition(const OrgPushbutton& a, const OrgPushbutton& b)
{
    return a.name == b.name && a.number == b.number && a.shortcutKey == b.shortcutKey &&
           a.displayedPerLayout == b.displayedPerLayout && a.displayed == b.displayed &&
           a.layoutRows == b.layoutRows && a.layoutColumns == b.layoutColumns &&
           a.row == b.row && a.column == b.column && a.imageNum == b.imageNum &&
           a.labelOnLeft == b.labelOnLeft && a.midiKey == b.midiKey &&
           a.midiChannel == b.midiChannel && a.midiType == b.midiType &&
           a.feedback == b.feedback && a.midiInvert == b.midiInvert;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::UsePrompt();
    if (size < 3)
        return 0;
    fuzz::TestOrgan organ(data[0]);
    organ->NLay = static_cast<int16_t>(1 + (data[0] >> 1) % 3);
    organ->CurrLay = static_cast<int16_t>((data[0] >> 3) % organ->NLay);
    organ->DispButtonCols = static_cast<int16_t>(data[1] % 20);
    organ->DispExtraButtonRows = static_cast<int16_t>(data[2] % 5);
    const wxString group = DispKeyMode == 0 ? "General003" : "Gen3";

    OrgIniFile file;
    fuzz::FillSection(file, group, data + 3, size - 3);

    OrgPushbutton button;
    fuzz::ReadFrom(button, file, group);
    CheckRanges(button, *organ);

    OrgPushbutton again;
    fuzz::Reread(button, again, group);
    Check(SameDefinition(button, again));
    return 0;
}
