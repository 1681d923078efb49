/*
 * Decodes one MIDI word on the GUI thread and passes it down a fixed chain: monitor copy, learn
 * copy, disposition switch, control fan-out, Setzer SET and keypad, general main and clear, then
 * the numbered console functions. Each function is bound by the group word the engine holds for
 * it, which is compared with the message code status << 8 | number. A return at the disposition or
 * keypad step skips everything after it.
 */
#include "midi/MidiDispatch.h"

#include "sound/OrgEventReceivers.h"
#include "sound/OrgEvents.h"
#include "combination/OrgRegSet.h"
#include "files/OrgFile.h"
#include "foundation/OrgCommandIds.h"
#include "foundation/OrgConfig.h"
#include "platform/OrgReplaceable.h"
#include "foundation/OrgUtil.h"
#include "midi/MidiNotePath.h"
#include "model/ManualRange.h"
#include "model/OrgEnclosure.h"
#include "model/OrgManual.h"
#include "sound/OrgSound.h"

namespace {

OrgReplaceable<MidiAnalogHandler> analogHandler_;
bool numberInputHeld = false;
const OrgResetHook hook([] { numberInputHeld = false; });

// Function numbers of the MIDI-assignable functions used here.
enum : int {
    FnPrevSetzer = 0,
    FnNextSetzer = 1,
    FnFirstEnclosure = 2,
    FnFirstManual = 8,
    FnCommandChannel = 14,
    FnSetzerSet = 15,
    FnNumberInput = 16,
    FnFirstDigit = 17,
    FnFirstStep = 30,
    FnGeneralMain = 36,
    FnGeneralClear = 37,
    FnFirstBlock = 38,
};

// A group word of 0 never equals a code, because after the note-off step the status is at least
// 0x10; an unassigned function therefore matches nothing.
int G(int function)
{
    return theSound->midiGroups[function].load(std::memory_order_relaxed);
}

void CopyToMonitor(int word, int byteCount)
{
    // The busy flag brackets the synchronous delivery. The logged word carries the byte count in
    // its top byte, e.g. 2 << 24 | word for a program change.
    if (!theSound->midiLogActive.load())
        return;
    theSound->midiLogBusy.store(true, std::memory_order_release);
    if (wxEvtHandler* handler = theSound->midiLogTarget.load()) {
        OrgEvent event(EVT_ORG_MIDI_LOG, 0);
        event.SetInt(byteCount << 24 | word);
        ProcessOrgEventNow(handler, event);
    }
    theSound->midiLogBusy.store(false, std::memory_order_release);
}

// The Setzer keypad; true when the message was one of its keys.
bool SetzerKeypad(int code, int value)
{
    // With a number-input key assigned, its press opens entry and its release cancels it; without
    // one, digits and blocks are always live.
    if (G(FnNumberInput) != 0 && code == G(FnNumberInput)) {
        numberInputHeld = value != 0;
        if (value == 0)
            PostSetzerCommand(OrgCmd::SetzerCancelEntry, 0);
        return true;
    }
    if (numberInputHeld || G(FnNumberInput) == 0) {
        for (int k = 0; k < 10; ++k)
            if (code == G(FnFirstDigit + k)) {
                PostSetzerCommand(
                    value != 0 ? OrgCmd::SetzerDigit(k) : OrgCmd::SetzerDigitRelease(k), 0);
                return true;
            }
        for (int b = 0; b < 8; ++b)
            if (code == G(FnFirstBlock + b)) {
                // A block posts its own code as the command value, and only on press.
                if (value != 0)
                    PostSetzerCommand(OrgCmd::SetzerBlock(b), code);
                return true;
            }
    }
    for (int j = 0; j < 6; ++j)
        if (code == G(FnFirstStep + j)) {
            if (value != 0)
                PostSetzerCommand(OrgCmd::SetzerStep(j), 0);
            return true;
        }
    return false;
}

} // namespace

MidiAnalogHandler SetMidiAnalogHandler(MidiAnalogHandler handler)
{
    return analogHandler_.Set(std::move(handler));
}

bool IsSetzerNumberInputHeld()
{
    return numberInputHeld;
}

void ProcessMidiMessage(int word)
{
    if (!theSound)
        return;
    int s = word & 0xFF;
    const int number = (word >> 8) & 0xFF;
    int value = (word >> 16) & 0xFF;
    // Note-off statuses become note-ons with value 0, so 0x83 with key 0x3C becomes 0x93 with
    // value 0. The marker words have status 0xFF and stop after the monitor copy.
    if (s <= 0x8F) {
        s += 0x10;
        value = 0;
    }
    const bool twoBytes = s >= 0xC0 && s <= 0xDF;
    const int type = s & 0xF0;
    CopyToMonitor(word, twoBytes ? 2 : 3);
    if (type == 0xF0)
        return;
    const int code = s << 8 | number;
    // The learn copy is queued before the organ check, so learning works with no organ loaded.
    if (theSound->midiLearn.load()) {
        OrgEvent event(EVT_ORG_MIDI_LEARN, 0);
        event.SetInt(code);
        event.SetExtraLong(value);
        QueueOrgEvent(theSound->midiLearnTarget.load(), event);
    }
    OrgFile* organ = theOrgan;
    if (!organ)
        return;
    const auto disposition = theSound->dispositionMap.find(code);
    // A code bound to a disposition opens that file, and nothing else of this message is handled.
    if (disposition != theSound->dispositionMap.end()) {
        OrgEvent event(EVT_ORG_OPEN_FILE, 0);
        event.SetString(disposition->second);
        PostOrgEvent(OrgEventTarget::MainFrame, event);
        return;
    }
    const int channel = (s & 0x0F) + 1;
    if (twoBytes) {
        DispatchMidiToControls(channel, s, number, MidiNoValue);
    } else {
        theSound->analogBits.HandleMidiEvent(s, number, value);
        if (const MidiAnalogHandler& handler = analogHandler_.Get())
            handler(s, number, value);
        DispatchMidiToControls(channel, s, number, value);
    }

    // Program changes always post. Other messages post when their pressed state differs from the
    // armed flag, so with SET unarmed a press posts and a release does not.
    if (code == G(FnSetzerSet) &&
        (type == 0xC0 || (value != 0) != theSound->setzerSetArmed.load()))
        PostOrgEvent(OrgEventTarget::MainFrame, EVT_ORG_SETZER_SET);

    if (!twoBytes) {
        // A message the keypad took ends here, so it never also recalls a general or reaches the
        // numbered functions.
        if (SetzerKeypad(code, value))
            return;
        if (code == G(FnGeneralMain) && value != 0)
            organ->RecallGeneralMain();
        if (code == G(FnGeneralClear) && value != 0)
            organ->RecallGeneralClear();
    }

    for (int i = FnPrevSetzer; i <= FnCommandChannel; ++i) {
        // Two-byte messages carry no position or key value, so they skip the enclosures and manual
        // inputs but still reach previous/next and the command channel.
        if (twoBytes && i >= FnFirstEnclosure && i < FnCommandChannel)
            continue;
        // Functions below 8 match the whole code. Manual inputs and the command channel match only
        // the status byte, so any number of that type and channel qualifies.
        const bool matches = i < FnFirstManual ? code == G(i) : (code & 0xFF00) == (G(i) & 0xFF00);
        if (!matches)
            continue;
        if (i <= FnNextSetzer) {
            if (twoBytes || value != 0)
                PostSetzerCommand(i == FnPrevSetzer ? OrgCmd::SetzerPrevious : OrgCmd::SetzerNext,
                                  0);
        } else if (i < FnFirstManual) {
            const int position = ScaleTo127(value, g_orgConfig ? g_orgConfig->GetMidiMin(i) : 0,
                                            g_orgConfig ? g_orgConfig->GetMidiMax(i) : 127,
                                            g_orgConfig && g_orgConfig->GetMidiDown(i));
            for (auto& enclosure : organ->Enclosures)
                if (enclosure->midiInputNumber == i - 1)
                    enclosure->SetValue(position);
        } else if (i < FnCommandChannel) {
            // Divisionals bound to channel 0 are reached here through their manual's input;
            // DispatchMidiToControls offers divisionals only on a real channel.
            for (int m = FirstManualAcquired(*organ), last = LastManualAcquired(*organ); m <= last;
                 ++m) {
                OrgManual& manual = organ->Manuals[m];
                if (!manual.displayed || manual.midiInput != i - FnFirstManual + 1)
                    continue;
                for (auto& divisional : manual.divisionals)
                    if (divisional->midiChannel == 0 && divisional->MatchesMidi(number, value))
                        divisional->Operate(0);
            }
        } else {
            DispatchMidiToControls(0, s, number, twoBytes ? MidiNoValue : value);
            return;
        }
    }
}
