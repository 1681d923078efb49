#include "model/OrgEnclosure.h"

#include "model/OrgFrameLink.h"
#include "model/ConsolePanelLink.h"
#include "foundation/DispKeyTable.h"
#include "model/OrgModel.h"
#include "foundation/OrgConfig.h"
#include "foundation/OrgIniValues.h"
#include "foundation/OrgMainWindow.h"
#include "foundation/MidiFunctionName.h"
#include "model/OrgCanvas.h"
#include "model/OrgControlHooks.h"
#include "model/MIDIListenRunner.h"
#include "model/OrgEngineLink.h"


#include <algorithm>

namespace {

// The dark box behind the plate, below the pedal's top 13 pixels.
constexpr int BoxTop = 13;
constexpr int BoxHeight = 44;

// The plate's fill; any colour that stands out from the black box will do.
constexpr OrgColour PlateColour(200, 184, 144);

// Maximum length of the second, textual look at `Displayed`.
constexpr int DisplayedTextLength = 64;

} // namespace

OrgEnclosure::OrgEnclosure()
{
    flags = FlagRedrawOnClick;
}

OrgEnclosure::~OrgEnclosure() = default;

int OrgEnclosure::GetMaxValue() const
{
    return 127;
}

int OrgEnclosure::GetPosition() const
{
    return static_cast<int8_t>(value & 0xFF);
}

void OrgEnclosure::StorePosition(int position)
{
    value = (value & ~0xFF) | (position & 0xFF);
}

void OrgEnclosure::SetValue(int32_t v)
{
    // Values from MIDI or the wheel may lie far outside the range; the
    // position indexes tables downstream, so it never leaves 0..127.
    if (v < 0)
        v = 0;
    if (v > 127) {
        v = 127;
    } else {
        // A dead band, mostly below the current position, keeps a pedal's
        // small jitter from being applied.
        const int s = GetPosition();
        const int lo = (32 * (s - 2)) / 33;
        const int hi = (32 * s + 128) / 33;
        if (lo <= v && v < hi)
            return;
    }
    StorePosition(v);
    SetAnalogInputValue(midiInputNumber + 1, v, true);
}

bool OrgEnclosure::IsVisible() const
{
    return displayed && !IsConsoleCompactView() && ShowEnclosurePedals() &&
           !(theOrganModel != nullptr && theOrganModel->NoCPanel);
}

void OrgEnclosure::UpdateRect()
{
    // The pedals form one row centred on the console; 64-bit arithmetic keeps
    // a wild section number from overflowing.
    const int64_t consoleWidth = theOrganModel != nullptr ? theOrganModel->DispScreenSizeHoriz : 0;
    const int64_t rowWidth = EnclosureRowWidth();
    const int64_t x = (consoleWidth + 6 - rowWidth) / 2 + int64_t(Pitch) * (int64_t(number) - 1);
    rect.x = static_cast<int16_t>(x);
    rect.y = static_cast<int16_t>(EnclosureRowTop());
    rect.width = Width;
    rect.height = Height;
}

std::array<OrgPixel, 4> OrgEnclosure::PlateCorners(const OrgRect16& r, int v)
{
    // The more open, the flatter and wider the plate: its upper edge rises
    // from the bottom and the lower edge spreads.
    const int a = 3 * v / 127 + 1;  // 1..4
    const int b = 13 * v / 127 + 1; // 1..14
    const int top = r.y + BoxTop;
    return {OrgPixel{r.x + 7 + a, top + b}, OrgPixel{r.x + 38 - a, top + b},
            OrgPixel{r.x + 38 + a, r.y + 56 - b}, OrgPixel{r.x + 7 - a, r.y + 56 - b}};
}

bool OrgEnclosure::Paint(int x, int y, OrgCanvas* canvas)
{
    if (!IsVisible())
        return false;
    const OrgRect16 r = GetRect();
    if (canvas == nullptr)
        return HitTest(x, y);

    int v = std::clamp(GetPosition(), 0, 127);
    // A reversed MIDI range means the pedal's travel is upside down.
    const int function = midiInputNumber + 1;
    if (g_orgConfig != nullptr &&
        g_orgConfig->GetMidiMin(function) > g_orgConfig->GetMidiMax(function))
        v = 127 - v;

    const OrgColour black(0, 0, 0);
    canvas->DrawBox(OrgBox{r.x, r.y + BoxTop, Width, BoxHeight}, &black, 1, &black);

    const std::array<OrgPixel, 4> corners = PlateCorners(r, v);
    canvas->FillPolygon(corners.data(), static_cast<int>(corners.size()), PlateColour);

    canvas->Present(OrgBox{r.x, r.y + BoxTop, Width, BoxHeight});
    return false;
}

bool OrgEnclosure::EditMidiSettings()
{
    // The assignment belongs to the input function, so enclosures sharing the
    // input share it too.
    const int function = midiInputNumber + 1;
    MIDIListenValues values;
    values.event = MidiGroupWord(function);
    values.value = 255;
    if (g_orgConfig != nullptr) {
        values.rangeMin = g_orgConfig->GetMidiMin(function);
        values.rangeMax = g_orgConfig->GetMidiMax(function);
        values.downOrder = g_orgConfig->GetMidiDown(function);
    }
    // Over the main frame: the application's top window.
    if (!ShowMIDIListenDialog(FindMainWindow(), MidiFunctionName(function), ListenController,
                              values))
        return false;
    if (g_orgConfig != nullptr) {
        g_orgConfig->SetMidiGroup(function, values.event);
        g_orgConfig->SetMidiMin(function, values.rangeMin);
        g_orgConfig->SetMidiMax(function, values.rangeMax);
        g_orgConfig->SetMidiDown(function, values.downOrder);
    }
    if (OrgFrameLink* frame = GetOrgFrameLink())
        frame->UpdateEnclosureMeters();
    // The engine copies the routing when it opens.
    RestartSound();
    return true;
}

void OrgEnclosure::ReadDefinition(OrgIniValues& values, const wxString& section)
{
    minimumLevel = static_cast<int16_t>(
        values.ReadInteger(section, DispKey(DK_AmpMinimumLevel), 0, 100, true));
    midiInputNumber =
        static_cast<int16_t>(values.ReadInteger(section, DispKey(DK_MIDIInputNumber), 1, 6, true));
    // A freshly read enclosure is open, and its input learns so.
    StorePosition(127);
    SetAnalogInputValue(midiInputNumber + 1, 127, true);
    OrgDispControl::ReadDefinition(values, section);
    // An enclosure is displayed unless its section says otherwise.
    const wxString shown =
        values.ReadString(section, DispKey(DK_Displayed), DisplayedTextLength, false);
    if (shown.empty())
        displayed = true;
}

void OrgEnclosure::WriteDefinition(OrgIniValues& writer, const wxString& section)
{
    writer.WriteInteger(section, DispKey(DK_AmpMinimumLevel), minimumLevel, NoIntegerDefault);
    writer.WriteInteger(section, DispKey(DK_MIDIInputNumber), midiInputNumber, NoIntegerDefault);
    OrgDispControl::WriteDefinition(writer, section);
    // The common writer leaves a false `Displayed` out, which the reader
    // would take as displayed: write it whatever its value.
    const bool shown = displayedPerLayout.empty() ? displayed : bool(displayedPerLayout[0]);
    writer.WriteBoolean(section, DispKey(DK_Displayed), shown, !shown);
}
