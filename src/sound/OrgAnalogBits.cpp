/*
 * Turns MIDI messages into values for the nine analog inputs and the continuous organ functions,
 * and reports level changes back to the console. Bit events and output commands are read from the
 * settings store and written through to it on each change. The order tables are written as text,
 * either on every change or once at EndUpdate. HandleMidiEvent updates an input's bit pattern,
 * looks its level up in the order table and applies it through SetInputValue, which sets the
 * crescendo step, posts the main volume or fine tune, or moves the matching enclosures.
 * SendOutCommandsForEvent takes the crescendo, volume and enclosure events that this posts and
 * sends the Note On commands between the last sent level and the new one.
 */
#include "sound/OrgAnalogBits.h"

#include "sound/OrgEventReceivers.h"
#include "sound/OrgEvents.h"
#include "model/OrgFrameLink.h"
#include "model/OrgModel.h"
#include "foundation/OrgConfig.h"
#include "platform/OrgGlobals.h"
#include "foundation/OrgUtil.h"
#include "foundation/MidiOutput.h"
#include "model/OrgEnclosure.h"
#include "model/OrgRedrawSink.h"
#include "sound/OrgSound.h"

#include <algorithm>
#include <cstring>

// Each character's index is its level, so 'x' sits at index 32, which is AnalogNoLevel; the
// string's terminator follows at index 33.
const char AnalogOrderAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVx";

namespace {

// Numbers of the MIDI-assignable functions handled here.
enum : int {
    FnFirstEnclosure = 2,
    FnCrescendo = 27,
    FnCrescOff = 28,
    FnCrescSet = 29,
    FnMainVolume = 46,
    FnFineTune = 47,
};

constexpr int CrescendoInput = 0;
constexpr int VolumeInput = 1;
constexpr int FirstEnclosureInput = 2;
constexpr int LastEnclosureInput = 7;
constexpr int FineTuneInput = 8;

bool InRange(int index, int count)
{
    // The unsigned cast turns a negative index into a huge one, so a single comparison rejects
    // both ends.
    return static_cast<unsigned>(index) < static_cast<unsigned>(count);
}

// The function whose "MIDI/Down%d" flag turns the input's levels upside down.
int DownFunction(int input)
{
    if (input == CrescendoInput)
        return FnCrescendo;
    if (input == VolumeInput)
        return FnMainVolume;
    if (input == FineTuneInput)
        return FnFineTune;
    // Enclosure inputs 2..7 map onto functions 2..7, the same numbers.
    return FnFirstEnclosure + input - FirstEnclosureInput;
}

bool Down(int function)
{
    return g_orgConfig != nullptr && g_orgConfig->GetMidiDown(function);
}

int Scaled(int function, int value)
{
    const int32_t from = g_orgConfig != nullptr ? g_orgConfig->GetMidiMin(function) : 0;
    const int32_t to = g_orgConfig != nullptr ? g_orgConfig->GetMidiMax(function) : 127;
    // Without a settings store the range is 0..127 and nothing is inverted.
    return ScaleTo127(value, from, to, Down(function));
}

int LevelOf(int value)
{
    // There are four values per level: 0..3 is level 0 and 124..127 is level 31. Values above 127
    // also stay at 31.
    return std::min(value / 4, 31);
}

// Posts the crescendo change once until the organ re-evaluates its stops.
void PostCrescendoChanged(OrgModel& organ)
{
    // exchange returns the previous flag, so only the first change after the flag was cleared
    // posts; later changes ride on that one event.
    if (organ.CrescendoApplyPending.exchange(true))
        return;
    PostOrgEvent(OrgEventTarget::MainFrame, EVT_ORG_CRESCENDO_CHANGED);
}

} // namespace

void ParseAnalogOrder(const wxString& text, uint8_t order[32])
{
    for (int p = 0; p < OrgAnalogBits::LevelCount; ++p) {
        // Positions past the end of a short text get level 0, not "no level".
        if (static_cast<size_t>(p) >= text.length()) {
            order[p] = 0;
            continue;
        }
        const wxUniChar c = text[static_cast<size_t>(p)];
        // A zero character is excluded because strchr would match the terminator and give index
        // 33.
        const char* found = c.IsAscii() && c != 0
                                ? std::strchr(AnalogOrderAlphabet, static_cast<char>(c.GetValue()))
                                : nullptr;
        // Anything outside the alphabet, including lower-case letters other than 'x', becomes "no
        // level".
        order[p] =
            static_cast<uint8_t>(found != nullptr ? found - AnalogOrderAlphabet : AnalogNoLevel);
    }
}

wxString AnalogOrderText(const uint8_t order[32])
{
    wxString text;
    for (int p = 0; p < OrgAnalogBits::LevelCount; ++p)
        text += AnalogOrderAlphabet[std::min<int>(order[p], AnalogNoLevel)];
    return text;
}

OrgAnalogBits::OrgAnalogBits()
{
    for (int i = 0; i < InputCount; ++i) {
        // Without a settings store, the empty text gives every pattern level 0, and the bit events
        // and output commands stay 0.
        ParseAnalogOrder(g_orgConfig != nullptr ? g_orgConfig->GetMidiAnalogOrder(i) : wxString(),
                         order_[i]);
        if (g_orgConfig == nullptr)
            continue;
        for (int b = 0; b < BitCount; ++b)
            bitEvents_[i][b] = static_cast<uint16_t>(g_orgConfig->GetMidiAnalogBit(i, b));
        for (int g = 0; g < LevelCount; ++g)
            outCmds_[i][g] = static_cast<uint16_t>(g_orgConfig->GetMidiAnalogOutCmd(i, g));
    }
}

int OrgAnalogBits::GetBitEvent(int input, int bit) const
{
    return InRange(input, InputCount) && InRange(bit, BitCount) ? bitEvents_[input][bit] : 0;
}

void OrgAnalogBits::SetBitEvent(int input, int bit, int code)
{
    if (!InRange(input, InputCount) || !InRange(bit, BitCount))
        return;
    const auto word = static_cast<uint16_t>(code);
    // The settings store is written only when the stored 16-bit word actually changes.
    if (bitEvents_[input][bit] == word)
        return;
    bitEvents_[input][bit] = word;
    if (g_orgConfig != nullptr)
        g_orgConfig->SetMidiAnalogBit(input, bit, word);
}

int OrgAnalogBits::GetOrder(int input, int pattern) const
{
    return InRange(input, InputCount) && InRange(pattern, LevelCount) ? order_[input][pattern] : 0;
}

void OrgAnalogBits::SetOrder(int input, int pattern, int level)
{
    if (!InRange(input, InputCount) || !InRange(pattern, LevelCount))
        return;
    const auto entry = static_cast<uint8_t>(level);
    if (order_[input][pattern] == entry)
        return;
    order_[input][pattern] = entry;
    // Between BeginUpdate and EndUpdate, the text is written once at the end rather than once per
    // entry.
    if (!batch_)
        StoreOrderText(input);
}

void OrgAnalogBits::BeginUpdate()
{
    batch_ = true;
}

void OrgAnalogBits::EndUpdate(int input)
{
    batch_ = false;
    if (InRange(input, InputCount))
        StoreOrderText(input);
}

wxString OrgAnalogBits::GetOrderText(int input) const
{
    return InRange(input, InputCount) ? AnalogOrderText(order_[input]) : wxString();
}

int OrgAnalogBits::GetOutCmd(int input, int level) const
{
    return InRange(input, InputCount) && InRange(level, LevelCount) ? outCmds_[input][level] : 0;
}

void OrgAnalogBits::SetOutCmd(int input, int level, int command)
{
    if (!InRange(input, InputCount) || !InRange(level, LevelCount))
        return;
    const auto word = static_cast<uint16_t>(command);
    if (outCmds_[input][level] == word)
        return;
    outCmds_[input][level] = word;
    if (g_orgConfig != nullptr)
        g_orgConfig->SetMidiAnalogOutCmd(input, level, word);
}

int OrgAnalogBits::GetInputValue(int input) const
{
    return InRange(input, InputCount) ? current_[input] : 0;
}

int OrgAnalogBits::GetBitPattern(int input) const
{
    return InRange(input, InputCount) ? patterns_[input] : 0;
}

void OrgAnalogBits::StoreOrderText(int input)
{
    if (g_orgConfig != nullptr)
        g_orgConfig->SetMidiAnalogOrder(input, GetOrderText(input));
}

void OrgAnalogBits::HandleMidiEvent(int status, int data1, int value)
{
    // The bit table holds the status and first data byte as one 16-bit word, so the incoming
    // message is packed the same way for the comparison.
    const auto key = static_cast<uint16_t>((status << 8) + data1);
    for (int i = 0; i < InputCount; ++i) {
        for (int b = 0; b < BitCount; ++b) {
            if (bitEvents_[i][b] != key)
                continue;
            const auto pattern =
                static_cast<uint8_t>(value != 0 ? patterns_[i] | 1 << b : patterns_[i] & ~(1 << b));
            if (pattern == patterns_[i])
                continue;
            patterns_[i] = pattern;
            // Only bits 0..4 are ever set, so the pattern is 0..31 and stays inside the order row.
            const int level = order_[i][pattern];
            if (level >= AnalogNoLevel)
                continue;
            // Spreads levels 0..31 over 0..127: level 16 gives 64 + 2 = 66, and level 31 gives 124
            // + 3 = 127.
            const int v = 4 * level + level / 8;
            SetInputValue(i, Down(DownFunction(i)) ? 127 - v : v, true);
        }
    }

    // The same message may be bound to several functions: each is tested.
    const int code = key;
    OrgModel* organ = theOrganModel;
    if (code == MidiGroupWord(FnCrescSet))
        PostOrgEvent(OrgEventTarget::MainFrame, EVT_ORG_CRESCENDO_APPLY);
    if (organ != nullptr && code == MidiGroupWord(FnCrescOff)) {
        organ->CrescendoOut = value != 0;
        PostCrescendoChanged(*organ);
    }
    if (organ != nullptr && code == MidiGroupWord(FnMainVolume)) {
        const int x = std::max(Scaled(FnMainVolume, value), 0);
        // Converts the current volume back to 0..127 with rounding. VolumeAdjust 110 gives (90 *
        // 127 + 90) / 180 = 64, so only x below 63 or above 65 is applied, and rounding between
        // the two scales is absorbed.
        const int cur = ((organ->VolumeAdjust - 20) * 127 + 90) / 180;
        if (x < cur - 1 || x > cur + 1)
            SetInputValue(VolumeInput, x, true);
    }
    if (organ != nullptr && code == MidiGroupWord(FnCrescendo)) {
        int x = Scaled(FnCrescendo, value);
        const int s = organ->Crescendo.value;
        // The crescendo step s is kept while 4s-2 <= x < 4s+6. For s = 10 that is 38..45; x = 50
        // leaves that range and sets the step to (32 * 50 + 64) >> 7 = 13.
        const int lo = (128 * s - 64) / 32;
        const int hi = (128 * s + 192) / 32;
        if (x < lo || x >= hi) {
            x = std::clamp(x, 0, 127);
            organ->Crescendo.value = (32 * x + 64) >> 7;
            SetInputValue(CrescendoInput, x, true);
        }
    }
    if (code == MidiGroupWord(FnFineTune)) {
        // The scaled 0..127 becomes -64..63 cents and is forwarded to the frame only when it
        // differs from the current tuning.
        const int t = std::max(Scaled(FnFineTune, value), 0) - 64;
        if (t != GetFineTuneCents())
            if (OrgFrameLink* frame = GetOrgFrameLink())
                frame->SetFineTune(t);
    }
}

void OrgAnalogBits::SetInputValue(int input, int value, bool post)
{
    // busy_ drops any call that arrives while an earlier call is still inside this function.
    if (!InRange(input, InputCount) || busy_)
        return;
    busy_ = true;
    // The volume meter passes more than 255 for its loudest volumes: held at
    // the top level rather than wrapped round to the bottom.
    current_[input] = static_cast<uint8_t>(std::clamp(value, 0, 255));
    OrgModel* organ = theOrganModel;
    if (input == CrescendoInput) {
        if (organ != nullptr) {
            // Uses the same step formula as HandleMidiEvent: 0 gives step 0 and 127 gives step 32.
            organ->Crescendo.value = (32 * current_[input] + 64) >> 7;
            if (post)
                PostCrescendoChanged(*organ);
        }
    } else if (input == VolumeInput) {
        if (post)
            PostOrgEvent(OrgEventTarget::MainFrame, EVT_ORG_MAIN_VOLUME,
                         ((180 * current_[input] + 64) >> 7) + 20);
    } else if (input <= LastEnclosureInput) {
        if (organ != nullptr) {
            for (auto& enclosure : organ->Enclosures) {
                // Input 2 drives the enclosures on MIDI input 1, through input 7 for MIDI input 6.
                // Each matching enclosure receives `value` itself, not the clamped copy.
                if (enclosure == nullptr || enclosure->midiInputNumber != input - 1)
                    continue;
                enclosure->SetValue(value);
                if (post)
                    PostRedrawNotice(OrgRedrawKind::EnclosureChanged, enclosure.get());
            }
        }
    } else if (post) {
        // Only input 8 reaches this branch; subtracting 64 turns its value into cents.
        PostOrgEvent(OrgEventTarget::MainFrame, EVT_ORG_FINETUNE, current_[input] - 64);
    }
    busy_ = false;
}

void OrgAnalogBits::SendOutCommands(int input)
{
    if (!InRange(input, InputCount))
        return;
    // Both ends are levels 0..31, so g always indexes within the output command row.
    const int from = LevelOf(sent_[input]);
    const int to = LevelOf(current_[input]);
    if (from == to)
        return;
    // Rising levels send velocity 64 and falling levels send velocity 0.
    const int velocity = to > from ? 64 : 0;
    const int step = to > from ? 1 : -1;
    // Walks every level from the last sent one to the new one, both included. Going from 40 (level
    // 10) to 52 (level 13) sends levels 10, 11, 12 and 13.
    for (int g = from;; g += step) {
        const int command = outCmds_[input][g];
        // The high byte holds the channel plus one, with 0 meaning no command; above 16 the
        // default channel is used. The low seven bits are the note.
        const int c = command >> 8;
        if (c != 0) {
            int channel = c - 1;
            if (channel > 15)
                channel = g_orgConfig != nullptr ? g_orgConfig->GetDefaultFBChannel() : 0;
            SendShort(static_cast<uint8_t>(0x90 | (channel & 0x0F)),
                      static_cast<uint8_t>(command & 0x7F), static_cast<uint8_t>(velocity));
        }
        if (g == to)
            break;
    }
    // sent_ is updated only when the level changed, so small moves within a level are still
    // measured against the old reference.
    sent_[input] = current_[input];
}

void OrgAnalogBits::SendOutCommandsForEvent(const OrgEvent& event)
{
    const wxEventType type = event.GetEventType();
    int input = -1;
    if (type == EVT_ORG_CRESCENDO_CHANGED) {
        if (theOrganModel == nullptr)
            return;
        // The organ's sounding stops are brought up to date before the crescendo's commands go
        // out.
        theOrganModel->UpdateAllSounding();
        input = CrescendoInput;
    } else if (type == EVT_ORG_MAIN_VOLUME) {
        input = VolumeInput;
    } else if (type == EVT_ORG_ENCLOSURE_CHANGED) {
        auto* enclosure = dynamic_cast<OrgEnclosure*>(NoticeTarget(event));
        if (enclosure == nullptr)
            return;
        // The input is the enclosure's MIDI input number plus one, capped at the last enclosure
        // input.
        input = std::min(enclosure->midiInputNumber + 1, LastEnclosureInput);
        if (OrgFrameLink* frame = GetOrgFrameLink())
            frame->UpdateEnclosureMeters();
    } else {
        return;
    }
    SendOutCommands(input);
}
