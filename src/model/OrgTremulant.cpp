/*
 * Implements the tremulant drawstop: switching it, following its links, applying the collective
 * masks, MIDI control of its modulation values, and reading and writing its definition and
 * settings. SetState sets the sounding bit, switches the linked tremulants through the organ's
 * Tremulants array with a guard against cycles, and then passes the change to the drawstop base.
 * IsOn and ResolveSounding apply the organ's collective add and subtract masks through
 * CollectiveBit, which turns the tremulant's index into a bit. OnStructureChange keeps links
 * matched to the tremulant array when tremulants are deleted or exchanged.
 */
#include "model/OrgTremulant.h"

#include "model/OrgFrameLink.h"
#include "model/ConsolePanelLink.h"
#include "foundation/DispKeyTable.h"
#include "model/OrgModel.h"
#include "foundation/OrgIniValues.h"
#include "foundation/OrgUtil.h"
#include "model/TremSettingsRunner.h"

#include <wx/intl.h>

#include <algorithm>

OrgTremulant::~OrgTremulant() = default;

// Example: the tremulant at index 3 gets 1 << 3 = 8. A negative index (not found) or an index of
// 32 or more yields 0, so neither mask then affects it.
uint32_t OrgTremulant::CollectiveBit() const
{
    if (!theOrganModel)
        return 0;
    const int index = theOrganModel->GetTremulantIndex(this);
    if (index < 0 || index >= 32)
        return 0;
    return uint32_t(1) << index;
}

bool OrgTremulant::SetState(bool on)
{
    // Nothing changes when the drawstop already stands this way; the requested value is returned
    // as it is.
    if (on == IsOnBit())
        return on;
    // A re-entrant call, reached through a link chain while this tremulant is still switching,
    // reports the current bit and does not follow the links again.
    if (switching_)
        return IsOnBit();
    SetSounding(on);
    if (theOrganModel) {
        switching_ = true;
        // Links are indices into the organ's array as read; one that names no
        // tremulant is skipped.
        const std::vector<int16_t> linked = links;
        for (int16_t link : linked) {
            if (link < 0 || link >= static_cast<int>(theOrganModel->Tremulants.size()))
                continue;
            OrgTremulant* other = theOrganModel->Tremulants[link].get();
            // A null slot or a link to itself is ignored; each linked tremulant receives the same
            // on value.
            if (other && other != this)
                other->SetState(on);
        }
        switching_ = false;
    }
    return OrgDrawstop::SetState(on);
}

bool OrgTremulant::IsOn() const
{
    const bool on = OrgDrawstop::IsOn();
    if (!theOrganModel)
        return on;
    const uint32_t bit = CollectiveBit();
    // The subtract mask wins. With the drawstop on and the bit in CollTremulantSub, the result is
    // false. With the drawstop off and the bit only in CollTremulantAdd, the result is true.
    return (on || (theOrganModel->CollTremulantAdd & bit)) && !(theOrganModel->CollTremulantSub & bit);
}

// Applies the same mask rule as IsOn, but to the requested sounding value instead of the
// drawstop's own state.
bool OrgTremulant::ResolveSounding(bool requested) const
{
    if (!theOrganModel)
        return requested;
    const uint32_t bit = CollectiveBit();
    return (requested || (theOrganModel->CollTremulantAdd & bit)) &&
           !(theOrganModel->CollTremulantSub & bit);
}

void OrgTremulant::SetSounding(bool sounding)
{
    if (((state & StateSounding) != 0) != sounding)
        state = static_cast<uint8_t>(sounding ? state | StateSounding : state & ~StateSounding);
}

int32_t OrgTremulant::OnStructureChange(uint32_t code, const StructureRef* first,
                                        const StructureRef* second, wxString* names)
{
    // The base class handles the notice first; links are renumbered only for the tremulant
    // deletion and exchange codes.
    OrgPosable::OnStructureChange(code, first, second, names);
    if (!first)
        return 1;
    const int a = first->index;
    if (code == SC_TremulantDeleted) {
        // Walks backwards so that an erase does not skip the next entry. Example: links {1, 3, 2}
        // with tremulant 2 deleted: 2 is erased, 3 becomes 2 and 1 stays, giving {1, 2}.
        for (size_t i = links.size(); i-- > 0;) {
            if (links[i] == a)
                links.erase(links.begin() + static_cast<std::ptrdiff_t>(i));
            else if (links[i] > a)
                --links[i];
        }
    } else if (code == SC_TremulantMoved && second) {
        const int b = second->index;
        // An exchange of tremulants a and b swaps them in every link; other links keep their
        // value.
        for (int16_t& link : links) {
            if (link == a)
                link = static_cast<int16_t>(b);
            else if (link == b)
                link = static_cast<int16_t>(a);
        }
    }
    return 1;
}

std::vector<std::pair<int, wxString>> OrgTremulant::ContextMenuItems()
{
    // Labels stay untranslated here; ShowContextMenu translates each one before the menu is shown.
    return {{MenuMidiSettings, "&MIDI settings..."},
            {MenuShortcut, "&Shortcut..."},
            {MenuIntonation, "&Intonation..."}};
}

void OrgTremulant::ShowContextMenu(wxWindow* window)
{
    OrgMenuItems items = ContextMenuItems();
    for (auto& item : items)
        item.second = wxGetTranslation(item.second);
    ShowControlMenu(this, window, items);
}

void OrgTremulant::EditIntonation()
{
    // Without a dialog runner nothing is shown, but the organ is still marked modified below.
    if (TremSettingsRunner* dialog = GetTremSettingsRunner()) {
        ConsolePanelLink* panel = GetConsolePanelLink();
        dialog->Run(panel ? panel->GetWindow() : nullptr, *this);
    }
    // Also after a cancel: the dialog writes its values back in any case.
    if (OrgFrameLink* frame = GetOrgFrameLink())
        frame->SetModified(true, false);
}

void OrgTremulant::HandleMidiController(int channel, int controller, int value)
{
    // Stored controller numbers are offset by one so that 0 can mean none; controller 0 matches a
    // stored 1.
    const int key = controller + 1;
    // The formulas reach one step past the top of a range at the controller's
    // top value; the results stay within what a definition may hold.
    if (PeriodMidiChannel == channel && PeriodMidiCtrl == key) {
        const int s = ScaleTo127(value, PeriodMin, PeriodMax, false);
        // Example: s = 64 gives 150 + (22400 + 63) / 128 = 150 + 175 = 325 ms, and the clamp keeps
        // the result within 150..500.
        Period = std::clamp(150 + (350 * s + 63) / 128, MinPeriod, MaxPeriod);
    }
    if (AmpMidiChannel != 0 && AmpMidiCtrl == key) {
        const int s = ScaleTo127(value, AmpMin, AmpMax, false);
        // Example: s = 64 gives 1 + 6463 / 128 = 1 + 50 = 51 percent, clamped to 1..100.
        AmpModDepth = static_cast<int16_t>(std::clamp(1 + (100 * s + 63) / 128, 1, 100));
    }
    if (TuneMidiChannel != 0 && TuneMidiCtrl == key) {
        const int s = ScaleTo127(value, TuneMin, TuneMax, false);
        // The same scaling without the offset of one: s = 64 gives 50, clamped to 0..100.
        TuneModDepth = static_cast<int16_t>(std::clamp((100 * s + 63) / 128, 0, 100));
    }
}

void OrgTremulant::ReadDefinition(OrgIniValues& values, const wxString& section)
{
    auto read = [&](int row, int minimum, int maximum, bool required) {
        return static_cast<int16_t>(
            values.ReadInteger(section, DispKey(row), minimum, maximum, required));
    };
    // A stored -1 becomes 127, the top controller value.
    auto readMax = [&](int row) {
        const int16_t value = read(row, -1, 127, false);
        return static_cast<int16_t>(value < 0 ? 127 : value);
    };
    // Period is read as an int because its accepted range exceeds int16_t. It is clamped into
    // MinPeriod..MaxPeriod further down, so 1000 becomes 500 and 32 becomes 150.
    int period = values.ReadInteger(section, DispKey(DK_Period), 32, 441000, true);
    StartRate = read(DK_StartRate, 1, 100, true);
    StopRate = read(DK_StopRate, 1, 100, true);
    AmpModDepth = read(DK_AmpModDepth, 1, 100, true);
    TuneModDepth = read(DK_TuneModDepth, 0, 100, false);
    PeriodMidiCtrl = read(DK_PeriodMidiCtrl, 0, 128, false);
    AmpMidiCtrl = read(DK_AmpMidiCtrl, 0, 128, false);
    TuneMidiCtrl = read(DK_TuneMidiCtrl, 0, 128, false);
    PeriodMidiChannel = read(DK_PeriodMidiChannel, 0, 16, false);
    AmpMidiChannel = read(DK_AmpMidiChannel, 0, 16, false);
    TuneMidiChannel = read(DK_TuneMidiChannel, 0, 16, false);
    PeriodMin = read(DK_PeriodMin, 0, 127, false);
    AmpMin = read(DK_AmpMin, 0, 127, false);
    TuneMin = read(DK_TuneMin, 0, 127, false);
    PeriodMax = readMax(DK_PeriodMax);
    AmpMax = readMax(DK_AmpMax);
    TuneMax = readMax(DK_TuneMax);
    Period = std::clamp(period, static_cast<int>(MinPeriod), static_cast<int>(MaxPeriod));
    // 4223 is 16 × 256 + 127, the largest channel-and-note value.
    HCtrl = read(DK_HCtrl, 0, 4223, false);
    HOn = read(DK_HOn, 0, 359, false);
    HOff = read(DK_HOff, 0, 359, false);
    OrgDrawstop::ReadDefinition(values, section);
}

void OrgTremulant::WriteDefinition(OrgIniValues& writer, const wxString& section)
{
    auto write = [&](int row, int value, int defaultValue) {
        writer.WriteInteger(section, DispKey(row), value, defaultValue);
    };
    // Required keys get NoIntegerDefault. Optional keys pass the value their field starts with,
    // and the maxima pass 127, the value readMax substitutes.
    write(DK_Period, Period, NoIntegerDefault);
    write(DK_StartRate, StartRate, NoIntegerDefault);
    write(DK_StopRate, StopRate, NoIntegerDefault);
    write(DK_AmpModDepth, AmpModDepth, NoIntegerDefault);
    write(DK_TuneModDepth, TuneModDepth, 0);
    write(DK_PeriodMidiCtrl, PeriodMidiCtrl, 0);
    write(DK_AmpMidiCtrl, AmpMidiCtrl, 0);
    write(DK_TuneMidiCtrl, TuneMidiCtrl, 0);
    write(DK_PeriodMidiChannel, PeriodMidiChannel, 0);
    write(DK_AmpMidiChannel, AmpMidiChannel, 0);
    write(DK_TuneMidiChannel, TuneMidiChannel, 0);
    write(DK_PeriodMin, PeriodMin, 0);
    write(DK_AmpMin, AmpMin, 0);
    write(DK_TuneMin, TuneMin, 0);
    write(DK_PeriodMax, PeriodMax, 127);
    write(DK_AmpMax, AmpMax, 127);
    write(DK_TuneMax, TuneMax, 127);
    write(DK_HCtrl, HCtrl, 0);
    write(DK_HOn, HOn, 0);
    write(DK_HOff, HOff, 0);
    OrgDrawstop::WriteDefinition(writer, section);
}

void OrgTremulant::WriteSettings(OrgIniValues& writer, bool overBase,
                                 const wxString& section) const
{
    // The drawstop part is written under the DispKey(DK_Tremulant) prefix, and the tremulant's own
    // values under section.
    wxString prefix = DispKey(DK_Tremulant);
    OrgDrawstop::WriteSettings(writer, overBase, prefix);
    auto write = [&](int row, int value) {
        writer.WriteIntegerOverBase(overBase, section, DispKey(row), value, 0, NoIntegerDefault);
    };
    write(DK_Period, Period);
    write(DK_StartRate, StartRate);
    write(DK_StopRate, StopRate);
    write(DK_AmpModDepth, AmpModDepth);
    write(DK_TuneModDepth, TuneModDepth);
    write(DK_PeriodMidiCtrl, PeriodMidiCtrl);
    write(DK_AmpMidiCtrl, AmpMidiCtrl);
    write(DK_TuneMidiCtrl, TuneMidiCtrl);
    write(DK_PeriodMidiChannel, PeriodMidiChannel);
    write(DK_AmpMidiChannel, AmpMidiChannel);
    write(DK_TuneMidiChannel, TuneMidiChannel);
    write(DK_PeriodMin, PeriodMin);
    write(DK_AmpMin, AmpMin);
    write(DK_TuneMin, TuneMin);
    write(DK_PeriodMax, PeriodMax);
    write(DK_AmpMax, AmpMax);
    write(DK_TuneMax, TuneMax);
    write(DK_HCtrl, HCtrl);
    write(DK_HOn, HOn);
    write(DK_HOff, HOff);
}
