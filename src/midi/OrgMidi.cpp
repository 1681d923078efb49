#include "midi/OrgMidi.h"

#include "files/OrgFile.h"
#include "foundation/MidiCriticalSection.h"
#include "foundation/OrgClock.h"
#include "foundation/OrgConfig.h"
#include "foundation/OrgPrompt.h"
#include "midi/MidiDispatch.h"
#include "midi/MidiNotePath.h"
#include "platform/MidiDeviceNames.h"
#include "platform/OrgGlobals.h"
#include "platform/RealTimeThread.h"
#include "sound/OrgEventReceivers.h"
#include "sound/OrgEvents.h"
#include "sound/OrgSound.h"

#include <wx/defs.h>
#include <wx/intl.h>

#include <algorithm>
#include <chrono>

std::atomic<OrgMidi*> theMidi{nullptr};

namespace {

std::unique_ptr<OrgMidi> programMidi;

// The test reset stops a manager a test left behind.
const OrgResetHook hook([] {
    programMidi.reset();
    if (OrgMidi* midi = theMidi.load())
        midi->Shutdown();
});

// Set while this thread runs the input callback.
thread_local bool onInputThread = false;

constexpr int SuspendAskMs = 2000;
constexpr int ActivityTicks = 10;       // about a second of 100 ms ticks
constexpr int TimeoutRepeatTicks = 250; // the next time-out 25 s later
// How long the time-out, or an output no longer wanted, lets the output
// thread send what is queued before the outputs close; a port that takes
// nothing any more does not hold it.
constexpr int OutputDrainMs = 1000;

// What a word does to the keys of its channel (after the input's offset): a
// note-on with velocity presses its key, a note-off or a note-on without
// velocity lets it go, All Sound Off and All Notes Off let go of the
// channel's. `key` is channel * 128 + note (for the last, note 0).
enum class KeyWord { Other, Press, Release, AllOff };

KeyWord KindOf(uint32_t word, int& key)
{
    const uint32_t type = word & 0xF0;
    const uint32_t channel = word & 0x0F;
    const uint32_t number = (word >> 8) & 0xFF;
    const bool velocity = ((word >> 16) & 0xFF) != 0;
    key = static_cast<int>(channel * 128);
    if ((type == 0x90 || type == 0x80) && number < 128) {
        key += static_cast<int>(number);
        return type == 0x90 && velocity ? KeyWord::Press : KeyWord::Release;
    }
    if (type == 0xB0 && (number == 0x78 || number == 0x7B))
        return KeyWord::AllOff;
    return KeyWord::Other;
}

uint64_t KeyBit(int key)
{
    return uint64_t{1} << (key % 64);
}

size_t KeyWordIndex(int key)
{
    return static_cast<size_t>(key / 64);
}

// Keeps the keys a keyboard holds with the word it sent.
void NoteHeldKey(std::array<std::atomic<uint64_t>, OrgMidi::HeldWords>& held, KeyWord kind, int key)
{
    const size_t w = KeyWordIndex(key);
    switch (kind) {
    case KeyWord::Press:
        held[w].fetch_or(KeyBit(key), std::memory_order_relaxed);
        break;
    case KeyWord::Release:
        held[w].fetch_and(~KeyBit(key), std::memory_order_relaxed);
        break;
    case KeyWord::AllOff:
        held[w].store(0, std::memory_order_relaxed);
        held[w + 1].store(0, std::memory_order_relaxed);
        break;
    case KeyWord::Other:
        break;
    }
}

// The note-off word of `key` for the direct note path.
unsigned ReleaseWordOf(int key)
{
    return static_cast<unsigned>(0x80 | key / 128 | (key % 128) << 8);
}

// Whether the note `key` (channel * 128 + note) of an input still holds an
// organ key on some manual.
bool PressesAny(MidiPressedKeys& pressed, int key)
{
    const int slot = MidiPressedKeys::Slot(0x90, 0, key);
    for (int m = 0; m < MidiPressedKeys::Manuals; ++m)
        if (pressed.At(slot, m) != MidiPressedKeys::None)
            return true;
    return false;
}

// The number of the organ the direct note path plays now; 0 while none
// sounds. Read only then: once the sound is closed, the organ may go.
uint64_t SoundingOrganSerial()
{
    if (!theSound || !theSound->organSounding.load())
        return 0;
    const OrgFile* organ = theOrgan;
    return organ ? organ->serial : 0;
}

// A device that leaves while another arrives keeps the count; the names tell
// them apart. The count stays in the comparison: a time-out clears it to have
// the list rebuilt.
bool DevicesChanged(const std::vector<wxString>& names, const std::vector<wxString>& known,
                    int knownCount)
{
    return static_cast<int>(names.size()) != knownCount || names != known;
}

int PackWord(uint8_t status, uint8_t data1, uint8_t data2)
{
    return status | data1 << 8 | data2 << 16;
}

// What the manager knows a port of a look by: its system name, and the
// layer's serial where it gives one, so that a port that went and another
// of its name that came between two looks are two devices.
constexpr wxChar SerialMark = 0x1F; // no port's name holds it
wxString PortKey(const wxString& name, uint64_t serial)
{
    return serial == 0 ? name
                       : name + SerialMark +
                             wxString::Format("%llu", static_cast<unsigned long long>(serial));
}
// The system names of `keys`.
std::vector<wxString> NamesOfKeys(const std::vector<wxString>& keys)
{
    std::vector<wxString> names;
    for (const wxString& key : keys)
        names.push_back(key.BeforeFirst(SerialMark));
    return names;
}

// The keys of a look of `count` ports, by `name` and `serial` of each index.
template <class Name, class Serial>
std::vector<wxString> KeysOfLook(int count, Name name, Serial serial)
{
    std::vector<wxString> keys;
    for (int i = 0; i < count; ++i)
        keys.push_back(PortKey(name(i), serial(i)));
    return keys;
}

// The program's MIDI calls go to the manager of the moment; each does nothing
// while there is none.
class ManagerOutputLink final : public MidiOutputLink {
public:
    void SendShortFirst(uint8_t status, uint8_t data1, uint8_t data2) override
    {
        if (OrgMidi* midi = theMidi.load())
            midi->SendShortFirst(status, data1, data2);
    }
    void SendFeedback(int16_t code, bool on) override
    {
        if (OrgMidi* midi = theMidi.load())
            midi->SendFeedback(code, on);
    }
    void SendShort(uint8_t status, uint8_t data1, uint8_t data2) override
    {
        if (OrgMidi* midi = theMidi.load())
            midi->SendShort(status, data1, data2);
    }
    bool TrySendShort(uint8_t status, uint8_t data1, uint8_t data2) override
    {
        OrgMidi* midi = theMidi.load();
        return midi && midi->TrySendShort(status, data1, data2);
    }
    void SendShortNow(uint8_t status, uint8_t data1, uint8_t data2) override
    {
        if (OrgMidi* midi = theMidi.load())
            midi->SendShortNow(status, data1, data2);
    }
    void SuspendInput() override
    {
        if (OrgMidi* midi = theMidi.load())
            midi->Suspend();
    }
    void ResumeInput() override
    {
        if (OrgMidi* midi = theMidi.load())
            midi->Resume();
    }
    int OutputDeviceCount() override
    {
        OrgMidi* midi = theMidi.load();
        return midi ? midi->OutputDeviceCount() : 0;
    }
    void PollInput() override
    {
        if (OrgMidi* midi = theMidi.load())
            midi->PollInput();
    }
};

ManagerOutputLink managerOutputLink;

} // namespace

void OrgMidiTimer::Notify()
{
    int countdown = midi_.activityCountdown_.load();
    while (countdown > 0 &&
           !midi_.activityCountdown_.compare_exchange_weak(countdown, countdown - 1)) {
    }
    if (++ticks_ <= 9)
        return;
    ticks_ = 0;
    midi_.OnSecond();
}

OrgMidi::OrgMidi(bool startTimer)
{
    theMidi.store(this);
    SetMidiOutputLink(&managerOutputLink);
    RefreshInputList();
    RefreshOutputList();
    timer_ = std::make_unique<OrgMidiTimer>(*this);
    if (startTimer)
        timer_->Start(100);
    outputThread_ = std::thread([this] { OutputLoop(); });
}

OrgMidi::~OrgMidi()
{
    Shutdown();
}

void OrgMidi::Shutdown()
{
    if (shutDown_)
        return;
    shutDown_ = true;
    timer_->Stop();
    Suspend();
    CloseInputs();
    CloseOutputs();
    quitting_.store(true);
    inputQueue_.Close();
    outputQueue_.Close();
    if (outputThread_.joinable())
        outputThread_.join();
    OrgMidi* self = this;
    theMidi.compare_exchange_strong(self, nullptr);
}

// --- Device lists ---

void OrgMidi::CloseInputs()
{
    MidiPorts& ports = GetMidiPorts();
    for (size_t i = 0; i < inputs_.size(); ++i)
        if (inputs_[i]->open) {
            ports.CloseInput(static_cast<int>(i));
            inputs_[i]->open = false;
        }
    openInputs_ = 0;
    std::lock_guard<std::mutex> guard(ringLock_);
    ringCount_ = 0;
    ringPosition_ = 0;
    ringWords_.store(0);
}

void OrgMidi::RefreshInputList()
{
    Suspend();
    CloseInputs();
    bool anew = false;
    const std::vector<wxString> sources = LookAtInputs(anew);
    UpdateInputList(sources, anew);
}

std::vector<wxString> OrgMidi::LookAtInputs(bool& anew)
{
    MidiPorts& ports = GetMidiPorts();
    std::vector<wxString> names = KeysOfLook(
        ports.InputCount(), [&](int i) { return ports.InputName(i); },
        [&](int i) { return ports.InputSerial(i); });
    anew = SeenAllPortsLost(inputsLost_);
    return names;
}

bool OrgMidi::SeenAllPortsLost(uint64_t& seen)
{
    const uint64_t lost = GetMidiPorts().AllPortsLost();
    if (lost == seen)
        return false;
    seen = lost;
    return true;
}

bool OrgMidi::FollowInputDevices()
{
    bool anew = false;
    const std::vector<wxString> sources = LookAtInputs(anew);
    if (!anew && !DevicesChanged(sources, inputSources_, inputCount_))
        return false;
    UpdateInputList(sources, anew);
    return true;
}

void OrgMidi::UpdateInputList(const std::vector<wxString>& sources, bool anew)
{
    // After the layer lost every port, a name listed again is a new port:
    // no record carries over.
    const std::vector<int> match =
        MatchMidiPorts(anew ? std::vector<wxString>() : inputSources_, sources);
    std::vector<std::unique_ptr<Input>> listed(sources.size());
    for (size_t j = 0; j < sources.size(); ++j) {
        if (match[j] >= 0)
            listed[j] = std::move(inputs_[static_cast<size_t>(match[j])]);
        if (!listed[j])
            listed[j] = std::make_unique<Input>();
    }
    std::vector<std::unique_ptr<Input>> gone = std::move(inputs_);
    inputs_ = std::move(listed);
    inputSources_ = sources;
    inputNames_ = DecorateMidiDeviceNames(NamesOfKeys(sources));
    inputCount_ = static_cast<int>(sources.size());
    for (const std::unique_ptr<Input>& input : gone) {
        if (!input)
            continue;
        if (input->open)
            --openInputs_;
        // The look closed it: the note-offs of its keys will never come.
        ReleaseHeldKeys(*input);
        // What it played before it went still reaches the dispatcher.
        int32_t word;
        while (input->ring.TryPop(word))
            PostInput(word);
        droppedByGone_ += input->ring.Refused();
    }
}

void OrgMidi::RefreshOutputList()
{
    std::lock_guard<std::mutex> guard(outLock_);
    FollowOutputsLocked(true);
}

bool OrgMidi::FollowOutputsLocked(bool always)
{
    // The look moves the layer's open outputs to their new places: the
    // records follow them before the output thread sends again.
    MidiPorts& ports = GetMidiPorts();
    std::vector<wxString> sources = KeysOfLook(
        ports.OutputCount(), [&](int i) { return ports.OutputName(i); },
        [&](int i) { return ports.OutputSerial(i); });
    const bool anew = SeenAllPortsLost(outputsLost_);
    if (!always && !anew && !DevicesChanged(sources, outputSources_, outputCount_))
        return false;
    // After the layer lost every port (and closed the open outputs), each
    // port listed is a new one, closed.
    const std::vector<int> match =
        MatchMidiPorts(anew ? std::vector<wxString>() : outputSources_, sources);
    std::vector<bool> open(sources.size(), false);
    std::vector<uint16_t> masks(sources.size(), 0xFFFF);
    int opened = 0;
    for (size_t j = 0; j < sources.size(); ++j) {
        const auto i = static_cast<size_t>(match[j]);
        if (match[j] < 0 || i >= outputOpen_.size() || !outputOpen_[i])
            continue;
        open[j] = true;
        masks[j] = outputMasks_[i];
        ++opened;
    }
    outputOpen_ = std::move(open);
    outputMasks_ = std::move(masks);
    outputNames_ = DecorateMidiDeviceNames(NamesOfKeys(sources));
    outputSources_ = std::move(sources);
    outputCount_ = static_cast<int>(outputNames_.size());
    openOutputs_ = opened;
    return true;
}

wxString OrgMidi::GetInputName(int i) const
{
    return MidiDeviceName(inputNames_, i);
}

wxString OrgMidi::GetOutputName(int i) const
{
    std::lock_guard<std::mutex> guard(outLock_);
    return MidiDeviceName(outputNames_, i);
}

// --- Inputs ---

bool OrgMidi::OpenInputs()
{
    Suspend();
    CloseInputs();
    overrunLatch = false;
    jamLatch = false;
    OpenListedInputs();
    return true;
}

int OrgMidi::StoredValue(int i) const
{
    return g_orgConfig ? g_orgConfig->GetMidiDeviceValue(GetInputName(i)) : 0;
}

void OrgMidi::ApplyInputSettings()
{
    FollowInputDevices();
    MidiPorts& ports = GetMidiPorts();
    for (int i = 0; i < inputCount_; ++i) {
        Input& input = *inputs_[static_cast<size_t>(i)];
        const int value = StoredValue(i);
        input.value = value;
        if (!input.open || value == input.openValue.load())
            continue;
        // Its callback has ended when CloseInput returns, so nothing it
        // plays can follow the release.
        ports.CloseInput(i);
        input.open = false;
        --openInputs_;
        ReleaseHeldKeys(input);
    }
    OpenListedInputs();
}

void OrgMidi::ReleaseHeldKeys(Input& input)
{
    MidiLock lock;
    const uint64_t organ = SoundingOrganSerial();
    const bool sameOrgan = organ != 0 && input.playedOrgan == organ;
    for (size_t w = 0; w < HeldWords; ++w)
        ReleaseKeys(input, w, input.held[w].exchange(0) | (sameOrgan ? input.played[w] : 0));
}

void OrgMidi::ReleaseKeys(Input& input, size_t w, uint64_t keys)
{
    // A key another open input holds is that input's to let go, when the
    // sounding organ took its note-on from it: then its note-off is owed too
    // and reaches the organ whenever it comes, also while the organ cannot
    // take it. A key it pressed unheard (while input was suspended or the
    // sound restarting) it owes nothing, and its note-off, should that come
    // unheard too, would let go of nothing.
    // Where the mapping changed between the two presses, the other input
    // owes only the organ keys its own press took: this input lets go of the
    // rest of its own.
    const uint64_t organ = SoundingOrganSerial();
    uint64_t others = 0;
    for (const std::unique_ptr<Input>& other : inputs_) {
        if (other.get() == &input || !other->open || organ == 0 || other->playedOrgan != organ)
            continue;
        const uint64_t owed = keys & other->held[w].load() & other->played[w];
        for (uint64_t bits = owed; bits != 0; bits &= bits - 1) {
            const int slot =
                MidiPressedKeys::Slot(0x90, 0, static_cast<int>(w * 64) + __builtin_ctzll(bits));
            for (int m = 0; m < MidiPressedKeys::Manuals; ++m)
                if (input.pressed.At(slot, m) == other->pressed.At(slot, m))
                    input.pressed.At(slot, m) = MidiPressedKeys::None;
        }
        others |= owed;
    }
    for (uint64_t bits = keys; bits != 0; bits &= bits - 1) {
        const int key = static_cast<int>(w * 64) + __builtin_ctzll(bits);
        if (!(others & KeyBit(key)) || PressesAny(input.pressed, key))
            PlayRelease(input, key);
        else
            input.played[w] &= ~KeyBit(key);
    }
}

void OrgMidi::PlayRelease(Input& input, int key)
{
    // Taken or not, the organ no longer owes this input the key: a note-off
    // it could not take (no organ sounds) stays noted for later.
    if (ProcessMidiNoteInCallback(ReleaseWordOf(key), &input.pressed))
        input.played[KeyWordIndex(key)] &= ~KeyBit(key);
    else if (input.played[KeyWordIndex(key)] & KeyBit(key))
        input.releaseLost = true;
}

void OrgMidi::PlayLostReleases()
{
    const uint64_t organ = SoundingOrganSerial();
    if (organ == 0 || stop_.load())
        return;
    for (const std::unique_ptr<Input>& input : inputs_) {
        if (!input->releaseLost.exchange(false))
            continue;
        MidiLock lock;
        if (input->playedOrgan != organ) {
            // Played into an organ that has gone: the one now holds none of it.
            input->played = {};
            input->playedOrgan = organ;
            continue;
        }
        for (size_t w = 0; w < HeldWords; ++w)
            ReleaseKeys(*input, w, input->played[w] & ~input->held[w].load());
    }
}

void OrgMidi::OpenListedInputs()
{
    MidiPorts& ports = GetMidiPorts();
    for (int i = 0; i < inputCount_; ++i) {
        Input& input = *inputs_[static_cast<size_t>(i)];
        if (input.open)
            continue;
        const int value = StoredValue(i);
        input.value = value;
        if (value < 0)
            continue;
        input.openValue = value;
        // A device that refuses to open is left closed and uncounted.
        if (!ports.OpenInput(i, &OrgMidi::InputCallback, reinterpret_cast<uintptr_t>(&input)))
            continue;
        if (!ports.StartInput(i)) {
            ports.CloseInput(i);
            continue;
        }
        input.open = true;
        ++openInputs_;
    }
}

int OrgMidi::GetInputChannelOffset(int i) const
{
    if (i < 0 || i >= inputCount_)
        return 0;
    return inputs_[static_cast<size_t>(i)]->value.load();
}

void OrgMidi::SetInputChannelOffset(int i, int value)
{
    if (i < 0 || i >= inputCount_ || inputs_[static_cast<size_t>(i)]->value.load() == value)
        return;
    inputs_[static_cast<size_t>(i)]->value = value;
    if (g_orgConfig)
        g_orgConfig->SetMidiDeviceValue(GetInputName(i), value);
}

void OrgMidi::InputCallback(MidiInKind kind, uintptr_t instance, uint32_t word)
{
    OrgMidi* midi = theMidi.load();
    if (midi && instance != 0)
        midi->OnInput(kind, *reinterpret_cast<Input*>(instance), word);
}

void OrgMidi::OnInput(MidiInKind kind, Input& input, uint32_t word)
{
    input.received.fetch_add(1, std::memory_order_relaxed);
    // Raised before the stop test: Suspend waits for it to come down.
    busy_.fetch_add(1);
    struct Lower {
        std::atomic<int>& busy;
        ~Lower() { busy.fetch_sub(1); }
    } lower{busy_};
    struct Mark {
        Mark() { onInputThread = true; }
        ~Mark() { onInputThread = false; }
    } mark;
    // Counted by the test build's hooks: no allocation, toolkit call or
    // file operation from here on.
    RealTimeScope realTime(RealTimeRole::Midi);
    if (stop_.load()) {
        // Nothing reaches the organ or the dispatcher now. What the keyboard
        // lets go of is kept: the organ takes those note-offs once it sounds
        // again, so that no key it holds stays down for good.
        if (kind == MidiInKind::Data)
            NoteWhileSuspended(input, word);
        return;
    }
    if (!HasEventReceiver(OrgEventTarget::MainFrame))
        return;

    if (kind == MidiInKind::MoreData) {
        std::lock_guard<std::mutex> guard(ringLock_);
        if (ringCount_ < BurstRingSize) {
            ring_[(ringPosition_ + static_cast<unsigned>(ringCount_)) % BurstRingSize] = word;
            ++ringCount_;
            ringWords_.store(ringCount_);
        } else {
            ringOverflow_ = true;
        }
        return;
    }

    activityCountdown_.store(ActivityTicks);
    uint32_t burst[BurstRingSize];
    int count = 0;
    bool overflow = false;
    // Only a back end that reports bursts ("more data") fills the ring; the
    // others never take its lock here.
    if (ringWords_.load() > 0) {
        std::lock_guard<std::mutex> guard(ringLock_);
        for (; count < ringCount_; ++count)
            burst[count] = ring_[(ringPosition_ + static_cast<unsigned>(count)) % BurstRingSize];
        ringPosition_ += static_cast<unsigned>(ringCount_);
        ringCount_ = 0;
        ringWords_.store(0);
        // The overflow is reported once its latch is clear; until then it
        // stays noted for a later burst.
        if (count > 0 && ringOverflow_ && !overrunLatch.load()) {
            ringOverflow_ = false;
            overflow = true;
        }
    }
    if (count > 0) {
        if (!jamLatch.exchange(true))
            QueueFromInput(input, JamWord);
        if (overflow) {
            overrunLatch = true;
            QueueFromInput(input, OverrunWord);
        }
    }
    for (int i = 0; i < count; ++i)
        HandleWord(input, burst[i]);
    HandleWord(input, word);
}

void OrgMidi::HandleWord(Input& input, uint32_t word)
{
    const uint32_t status = word & 0xFF;
    if (status < 0x80 || status >= 0xF0)
        return;
    inputCounter.fetch_add(1, std::memory_order_relaxed);
    word = WithOffset(input, word);
    {
        MidiLock lock;
        PlayWord(input, word);
    }
    QueueFromInput(input, static_cast<int>(word));
}

uint32_t OrgMidi::WithOffset(const Input& input, uint32_t word)
{
    const int offset = input.openValue.load() & 0xFF;
    const uint32_t status = word & 0xFF;
    return (word & ~0xFFu) | (status & 0xF0) | ((status + static_cast<uint32_t>(offset)) & 0x0F);
}

void OrgMidi::NoteWhileSuspended(Input& input, uint32_t word)
{
    const uint32_t status = word & 0xFF;
    if (status < 0x80 || status >= 0xF0)
        return;
    int key = 0;
    const KeyWord kind = KindOf(WithOffset(input, word), key);
    NoteHeldKey(input.held, kind, key);
    if (kind == KeyWord::Release || kind == KeyWord::AllOff)
        input.releaseLost = true;
}

void OrgMidi::PlayWord(Input& input, uint32_t word)
{
    int key = 0;
    const KeyWord kind = KindOf(word, key);
    const size_t w = KeyWordIndex(key);
    const bool wasHeld = (input.held[w].load(std::memory_order_relaxed) & KeyBit(key)) != 0;
    NoteHeldKey(input.held, kind, key);
    const uint64_t organ = SoundingOrganSerial();
    if (organ != 0 && input.playedOrgan != organ) {
        // A new organ holds nothing that this input played into the last one.
        input.played = {};
        input.playedOrgan = organ;
    }
    // Pressed again after a release the organ could not take: the release
    // first, so that the key sounds anew.
    if (kind == KeyWord::Press && !wasHeld && (input.played[w] & KeyBit(key)))
        PlayRelease(input, key);
    // Taken only by the organ numbered above: the GUI thread may let the
    // organ sound just now, and a note-on taken then would be kept as one
    // played into no organ, whose note-off, came it unheard, would be dropped.
    if (organ == 0 || !ProcessMidiNoteInCallback(word, &input.pressed)) {
        // A release of a key the organ took goes nowhere now: it is owed.
        if ((kind == KeyWord::Release && (input.played[w] & KeyBit(key)) != 0) ||
            (kind == KeyWord::AllOff && (input.played[w] | input.played[w + 1]) != 0))
            input.releaseLost = true;
        return;
    }
    switch (kind) {
    case KeyWord::Press:
        input.played[w] |= KeyBit(key);
        break;
    case KeyWord::Release:
        input.played[w] &= ~KeyBit(key);
        break;
    case KeyWord::AllOff:
        input.played[w] = 0;
        input.played[w + 1] = 0;
        break;
    case KeyWord::Other:
        break;
    }
}

void OrgMidi::QueueFromInput(Input& input, int word)
{
    // A full ring drops the word; the GUI thread's next look wakes the frame.
    input.ring.TryPush(word);
}

// --- Suspension ---

void OrgMidi::Suspend()
{
    stop_.store(true);
    suspendCount_.fetch_add(1);
    int64_t deadline = GetClock().NowMs() + SuspendAskMs;
    while (busy_.load() != 0) {
        if (GetClock().NowMs() <= deadline) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            continue;
        }
        const int answer =
            GetPrompt().ShowMessage(_("Can not stop MIDI communication. Wait any more?"),
                                    _("stopping MIDI"), wxYES_NO | wxICON_ERROR);
        if (answer != wxYES)
            return; // the count stays: the callback inside lowers it itself
        deadline = GetClock().NowMs() + SuspendAskMs;
    }
}

void OrgMidi::Resume()
{
    stop_.store(false);
}

// --- Hand-over ---

void OrgMidi::PostInput(int word)
{
    if (!HasEventReceiver(OrgEventTarget::MainFrame))
        return;
    wakePending_.PutAndPostOnce(inputQueue_, word, [] {
        return PostOrgEvent(OrgEventTarget::MainFrame, EVT_ORG_MIDI_INPUT);
    });
}

void OrgMidi::PollInput()
{
    PlayLostReleases();
    for (const auto& input : inputs_)
        if (!input->ring.Empty()) {
            wakePending_.PostOnce(
                [] { return PostOrgEvent(OrgEventTarget::MainFrame, EVT_ORG_MIDI_INPUT); });
            return;
        }
}

void OrgMidi::DrainInput()
{
    wakePending_.ClearAndDrain(inputQueue_, [](int word) { ProcessMidiMessage(word); });
    // What each ring holds now; words arriving meanwhile wait for the next
    // wake-up, so a steady stream cannot hold the GUI thread here.
    for (const auto& input : inputs_) {
        OrgSpscRing<int32_t>& ring = input->ring;
        int32_t word;
        for (size_t n = ring.Count(); n > 0 && ring.TryPop(word); --n)
            ProcessMidiMessage(word);
    }
}

uint64_t OrgMidi::DroppedInputWords() const
{
    uint64_t count = droppedByGone_;
    for (const auto& input : inputs_)
        count += input->ring.Refused();
    return count;
}

uint64_t OrgMidi::ReceivedWords(int i) const
{
    if (i < 0 || i >= inputCount_)
        return 0;
    return inputs_[static_cast<size_t>(i)]->received.load(std::memory_order_relaxed);
}

unsigned OrgMidi::WaitingInputWords() const
{
    size_t count = inputQueue_.GetCount();
    for (const auto& input : inputs_)
        count += input->ring.Count();
    return static_cast<unsigned>(count);
}

void DrainMidiInput()
{
    if (OrgMidi* midi = theMidi.load())
        midi->DrainInput();
}

OrgMidi& StartMidi()
{
    if (!programMidi) {
        programMidi = std::make_unique<OrgMidi>(true);
        programMidi->OpenInputs();
        programMidi->OpenOutputs();
    }
    return *programMidi;
}

void StopMidi()
{
    programMidi.reset();
}

// --- Timer and device check ---

void OrgMidi::OnSecond()
{
    if (g_orgConfig && g_orgConfig->GetMidiActSense() && activityCountdown_.load() == 0) {
        PostInput(TimeoutWord);
        activityCountdown_.store(TimeoutRepeatTicks);
        timeoutLatch = true;
        Suspend();
        CloseInputs();
        // A keyboard fallen silent sends no note-offs for the keys it holds:
        // they go now, with the inputs closed (nothing else plays meanwhile)
        // and input running again, so that the output thread sends the key
        // echo of the releases, on the outputs still open, before they close.
        Resume();
        for (const std::unique_ptr<Input>& input : inputs_)
            ReleaseHeldKeys(*input);
        WaitOutputIdle(OutputDrainMs);
        CloseOutputs();
        // The device check below rebuilds both lists and reopens them.
        inputCount_ = 0;
        outputCount_ = 0;
        ResetMidiControls();
    }
    // The check comes again in a second: it takes the last look at the
    // devices, and the next one the look asked for meanwhile.
    {
        MidiLastLook lastLook;
        CheckDevices();
    }
    const int channel = g_orgConfig ? g_orgConfig->GetActiveCtrlChannel() : 0;
    if (channel >= 1 && channel <= 16)
        SendShort(static_cast<uint8_t>(0xB0 + channel - 1), 3, 112);
}

void OrgMidi::CheckDevices()
{
    // Input processing keeps running: every message that arrives meanwhile is
    // played, and the look has already closed the inputs of devices gone.
    if (FollowInputDevices())
        OpenListedInputs();
    // Neither do the outputs stop: one whose device is still there stays
    // open, whatever moved around it, and the output thread sends again, to
    // the outputs at their new places, once the list has followed the look.
    bool outputsChanged;
    {
        std::lock_guard<std::mutex> guard(outLock_);
        outputsChanged = FollowOutputsLocked(false);
    }
    // A device the settings name that has come is opened; one they no
    // longer want (the MidiOutName device, once a named one is there) closes.
    if (outputsChanged)
        OpenOutputs();
}

// --- Outputs ---

void OrgMidi::CloseOutputsLocked()
{
    MidiPorts& ports = GetMidiPorts();
    for (size_t i = 0; i < outputOpen_.size(); ++i) {
        if (outputOpen_[i])
            ports.CloseOutput(static_cast<int>(i));
        outputOpen_[i] = false;
        outputMasks_[i] = 0xFFFF;
    }
    openOutputs_ = 0;
}

void OrgMidi::CloseOutputs()
{
    std::lock_guard<std::mutex> guard(outLock_);
    CloseOutputsLocked();
}

int OrgMidi::FindOutputLocked(const wxString& name) const
{
    const auto at = std::find(outputNames_.begin(), outputNames_.end(), name);
    return name.empty() || at == outputNames_.end() ? -1
                                                    : static_cast<int>(at - outputNames_.begin());
}

bool OrgMidi::OpenOutputLocked(int j)
{
    const auto at = static_cast<size_t>(j);
    if (outputOpen_[at])
        return true;
    if (!GetMidiPorts().OpenOutput(j))
        return false;
    outputOpen_[at] = true;
    ++openOutputs_;
    return true;
}

int OrgMidi::OpenOutputByName(wxString& name)
{
    if (name.empty() && g_orgConfig)
        name = g_orgConfig->GetMidiOutName();
    std::lock_guard<std::mutex> guard(outLock_);
    const int j = FindOutputLocked(name);
    return j >= 0 && OpenOutputLocked(j) ? j : -1;
}

bool OrgMidi::OpenOutputs()
{
    // Applied under the output lock as a whole: a word the output thread
    // takes meanwhile waits for the lock and goes to the outputs as they are
    // then. An output wanted as it is open stays open and loses nothing.
    std::vector<int> unwanted;
    int opened = 0;
    {
        std::lock_guard<std::mutex> guard(outLock_);
        // The mask each listed output is wanted with, -1 where none: the
        // ports from the highest down, so that the lowest port naming a
        // device decides its mask.
        std::vector<int32_t> wanted(outputNames_.size(), -1);
        const int ports = g_orgConfig ? g_orgConfig->GetMidiOutCount() : 0;
        for (int k = ports - 1; k >= 0; --k) {
            // An empty port name must not fall back to MidiOutName.
            const int j = FindOutputLocked(g_orgConfig->GetMidiOutPortName(k));
            if (j >= 0)
                wanted[static_cast<size_t>(j)] = g_orgConfig->GetMidiOutMask(k) & 0xFFFF;
        }
        const auto open = [&](size_t j) {
            if (!OpenOutputLocked(static_cast<int>(j))) {
                wanted[j] = -1; // skipped, as a name no device has
                return;
            }
            outputMasks_[j] = static_cast<uint16_t>(wanted[j]);
            ++opened;
        };
        for (size_t j = 0; j < wanted.size(); ++j)
            if (wanted[j] >= 0)
                open(j);
        // Nothing configured opened: the MidiOutName device, on every channel.
        const int fallback =
            opened > 0 || !g_orgConfig ? -1 : FindOutputLocked(g_orgConfig->GetMidiOutName());
        if (fallback >= 0) {
            wanted[static_cast<size_t>(fallback)] = 0xFFFF;
            open(static_cast<size_t>(fallback));
        }
        for (size_t j = 0; j < wanted.size(); ++j)
            if (outputOpen_[j] && wanted[j] < 0)
                unwanted.push_back(static_cast<int>(j));
    }
    if (!unwanted.empty()) {
        // What was queued before leaves on them first; then they close, the
        // output thread no longer sending to them.
        WaitOutputIdle(OutputDrainMs);
        {
            std::lock_guard<std::mutex> guard(outLock_);
            for (int j : unwanted) {
                outputOpen_[static_cast<size_t>(j)] = false;
                outputMasks_[static_cast<size_t>(j)] = 0xFFFF;
                --openOutputs_;
            }
        }
        // Outside the lock: a JACK output lets its last words leave as it
        // closes, while the other outputs go on sending.
        for (int j : unwanted)
            GetMidiPorts().CloseOutput(j);
    }
    return opened > 0;
}

uint16_t OrgMidi::GetOutputMask(int i) const
{
    std::lock_guard<std::mutex> guard(outLock_);
    return i >= 0 && i < static_cast<int>(outputMasks_.size())
               ? outputMasks_[static_cast<size_t>(i)]
               : 0;
}

bool OrgMidi::IsOutputOpen(int i) const
{
    std::lock_guard<std::mutex> guard(outLock_);
    return i >= 0 && i < static_cast<int>(outputOpen_.size()) &&
           outputOpen_[static_cast<size_t>(i)];
}

bool OrgMidi::PutOutput(bool priority, int word, bool wait)
{
    // Counted before the put, so that the output thread never handles more
    // words than were counted; a failed put takes its count back.
    wordsQueued_.fetch_add(1);
    bool put;
    if (priority)
        put = wait ? outputQueue_.PutFirst(word) : outputQueue_.TryPutFirst(word);
    else
        put = wait ? outputQueue_.PutSecond(word) : outputQueue_.TryPutSecond(word);
    if (!put)
        wordsQueued_.fetch_sub(1);
    return put;
}

bool OrgMidi::WaitOutputIdle(int timeoutMs)
{
    const uint64_t target = wordsQueued_.load();
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (wordsHandled_.load() < target) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void OrgMidi::SendShortFirst(uint8_t status, uint8_t data1, uint8_t data2)
{
    // The key echo also runs on the MIDI input thread, which must not wait
    // (JACK's whole graph waits for it): there a full ring drops the word.
    const int word = PackWord(status, data1, data2);
    if (!onInputThread)
        PutOutput(true, word, true);
    else if (!PutOutput(true, word, false))
        droppedKeyEcho.fetch_add(1, std::memory_order_relaxed);
}

void OrgMidi::SendShort(uint8_t status, uint8_t data1, uint8_t data2)
{
    PutOutput(false, PackWord(status, data1, data2), true);
}

bool OrgMidi::TrySendShort(uint8_t status, uint8_t data1, uint8_t data2)
{
    if (PutOutput(false, PackWord(status, data1, data2), false))
        return true;
    droppedShortWords.fetch_add(1, std::memory_order_relaxed);
    return false;
}

void OrgMidi::SendFeedback(int16_t code, bool on)
{
    if (code <= 0 || openOutputs_.load() == 0)
        return;
    int channel = (code >> 8) & 0xFF;
    if (channel > 15)
        channel = g_orgConfig ? g_orgConfig->GetDefaultFBChannel() & 0x0F : 0;
    SendShort(static_cast<uint8_t>(0x90 + channel), static_cast<uint8_t>(code & 0x7F), on ? 64 : 0);
}

void OrgMidi::SendShortNow(uint8_t status, uint8_t data1, uint8_t data2)
{
    const uint32_t word = static_cast<uint32_t>(PackWord(status, data1, data2));
    {
        std::lock_guard<std::mutex> guard(outLock_);
        MidiPorts& ports = GetMidiPorts();
        for (size_t i = 0; i < outputOpen_.size(); ++i)
            if (outputOpen_[i] && (outputMasks_[i] >> (status & 0x0F) & 1))
                ports.SendShort(static_cast<int>(i), word);
    }
    sentCounter.fetch_add(1, std::memory_order_relaxed);
}

bool OrgMidi::SendSysEx(int port, const void* data, int length)
{
    if (port < 0 || port >= outputCount_.load() || length <= 0 || !data)
        return false;
    if (sysExBusy_.exchange(true))
        return false;
    bool sent = false;
    {
        std::lock_guard<std::mutex> guard(outLock_);
        if (static_cast<size_t>(port) < outputOpen_.size() &&
            outputOpen_[static_cast<size_t>(port)])
            sent = GetMidiPorts().SendLong(port, static_cast<const uint8_t*>(data),
                                           static_cast<size_t>(length));
    }
    if (!sent) {
        OrgEvent title(EVT_ORG_SET_TITLE, 0);
        title.SetString("LongMsg error");
        PostOrgEvent(OrgEventTarget::MainFrame, title);
    }
    sysExBusy_.store(false);
    return sent;
}

void OrgMidi::OutputLoop()
{
    MidiRaiseThreadPriority();
    for (;;) {
        const int word = outputQueue_.Get();
        if (quitting_.load())
            return;
        if (stop_.load()) {
            wordsHandled_.fetch_add(1); // suspended: the word is dropped
            continue;
        }
        {
            std::lock_guard<std::mutex> guard(outLock_);
            MidiPorts& ports = GetMidiPorts();
            for (size_t i = 0; i < outputOpen_.size(); ++i)
                if (outputOpen_[i] && (outputMasks_[i] >> (word & 0x0F) & 1))
                    ports.SendShort(static_cast<int>(i), static_cast<uint32_t>(word));
        }
        sentCounter.fetch_add(1, std::memory_order_relaxed);
        wordsHandled_.fetch_add(1);
    }
}
