#include "platform/RtMidiPorts.h"

#include "platform/JackCallbackGate.h"
#include "platform/JackClients.h"
#include "platform/JackGraph.h"
#include "platform/JackLookup.h"
#include "platform/JackWatch.h"
#include "platform/MidiDeviceNames.h"
#include "platform/MidiEventSplitter.h"

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>
#include <rtmidi/RtMidi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// RtMidi reports through this instead of throwing once it is installed. Each
// RtMidi object has its own, used only by the thread that calls that object.
struct ErrorSink {
    bool failed = false;
    std::string text;
};

void OnRtMidiError(RtMidiError::Type type, const std::string& text, void* user)
{
    auto* sink = static_cast<ErrorSink*>(user);
    sink->text = text;
    if (type != RtMidiError::WARNING && type != RtMidiError::DEBUG_WARNING)
        sink->failed = true;
}

template <class Port>
std::unique_ptr<Port> MakePort(RtMidi::Api api, const std::string& clientName, ErrorSink& sink)
{
    try {
        auto port = std::make_unique<Port>(api, clientName);
        port->setErrorCallback(OnRtMidiError, &sink);
        return port;
    } catch (const RtMidiError& e) {
        sink.failed = true;
        sink.text = e.getMessage();
    } catch (const std::exception& e) {
        sink.failed = true;
        sink.text = e.what();
    }
    return nullptr;
}

// The system's port names without the program's own ports.
template <class Port>
std::vector<std::string> ListPorts(Port* lister, const std::string& clientName)
{
    std::vector<std::string> names;
    if (!lister)
        return names;
    try {
        const unsigned count = lister->getPortCount();
        const wxString client = wxString::FromUTF8(clientName);
        for (unsigned i = 0; i < count; ++i) {
            std::string name = lister->getPortName(i);
            if (!name.empty() && !IsOwnMidiPort(wxString::FromUTF8(name), client))
                names.push_back(std::move(name));
        }
    } catch (const RtMidiError&) {
        names.clear();
    }
    return names;
}

// RtMidi's number of the port called `name` now, or -1: the system's numbering
// may have moved since the list was taken.
template <class Port>
int FindPort(Port* lister, const std::string& name)
{
    if (!lister)
        return -1;
    try {
        const unsigned count = lister->getPortCount();
        for (unsigned i = 0; i < count; ++i)
            if (lister->getPortName(i) == name)
                return static_cast<int>(i);
    } catch (const RtMidiError&) {
    }
    return -1;
}

// A look at one list of ports: each port's name and what tells it from
// another port that takes its name later (empty where nothing does).
struct PortLook {
    std::vector<std::string> names;
    std::vector<std::string> ids;
};

// The JACK MIDI ports with `flags` but the program's own, as the program's
// look-up client sees them: a client of whichever server answers now, so the
// lists follow a server that stopped and started again. A port is known by
// the uuid of its client besides its name: a keyboard whose client ended and
// another of the same name started between two looks (a MIDI bridge that
// restarts) is a device gone and one come, though its port's name, and even
// the port's own uuid (the server reuses its slot), are the same.
PortLook ListJackPorts(unsigned long flags, const std::string& clientName)
{
    PortLook look;
    const wxString client = wxString::FromUTF8(clientName);
    JackGraph graph;
    std::map<std::string, std::string> clientIds;
    for (std::string& name : graph.MidiPorts(flags)) {
        if (name.empty() || IsOwnMidiPort(wxString::FromUTF8(name), client))
            continue;
        const std::string owner = graph.ClientOfPort(name);
        auto known = clientIds.find(owner);
        if (known == clientIds.end())
            known =
                clientIds.emplace(owner, owner.empty() ? std::string() : graph.ClientUuid(owner))
                    .first;
        look.ids.push_back(known->second);
        look.names.push_back(std::move(name));
    }
    return look;
}

// The MIDI ports a look finds: those an input hears (JackPortIsOutput) and
// those an output sends to (JackPortIsInput).
struct PortLooks {
    PortLook inputs, outputs;
};

// How long a look asked for outside the once-a-second check waits at most
// for the watch's fresh one (settings applied): within the quarter second
// a window may take to answer, and many times what a server that runs takes
// for a look. One that takes longer leaves the last look, and the next
// check gets the fresh one.
constexpr int FreshLookWaitMs = 200;
// The first look (at the start, before any window shows), and the first
// since the server went: the program's MIDI devices open with it, so it
// waits as long as a server on a loaded machine may take.
constexpr int FirstLookWaitMs = 2000;

bool JackPortListed(unsigned long flags, const std::string& name)
{
    const std::vector<std::string> names = JackGraph().MidiPorts(flags);
    return std::find(names.begin(), names.end(), name) != names.end();
}

wxString NameAt(const std::vector<std::string>& names, int index)
{
    if (index < 0 || static_cast<size_t>(index) >= names.size())
        return wxString();
    return wxString::FromUTF8(names[static_cast<size_t>(index)]);
}

class JackMidiInput;

struct InputSlot {
    ErrorSink errors; // declared first: outlives the port that reports to it
    MidiInputCallback callback = nullptr;
    uintptr_t instance = 0;
    std::atomic<bool> started{false};
    bool raisePriority = false;
    bool priorityTried = false;          // touched by the input's own thread only
    std::unique_ptr<RtMidiIn> port;      // ALSA
    std::unique_ptr<JackMidiInput> jack; // JACK
};

class JackMidiOutput;

struct OutputSlot {
    ErrorSink errors;
    std::unique_ptr<RtMidiOut> port;      // ALSA
    std::unique_ptr<JackMidiOutput> jack; // JACK
};

template <class Slot>
using Slots = std::map<int, std::unique_ptr<Slot>>;

template <class Slot>
Slot* Find(Slots<Slot>& slots, int index)
{
    auto it = slots.find(index);
    return it == slots.end() ? nullptr : it->second.get();
}

// Removes the slot of `index`; its port closes when the result goes.
template <class Slot>
std::unique_ptr<Slot> Take(Slots<Slot>& slots, int index)
{
    std::unique_ptr<Slot> slot;
    auto it = slots.find(index);
    if (it != slots.end()) {
        slot = std::move(it->second);
        slots.erase(it);
    }
    return slot;
}

// Closes the port of `index`. Closing waits (an input for its callback, a
// JACK output for its ring to drain), so it happens outside the lock, and
// the other ports carry on meanwhile.
template <class Slot> void CloseSlot(std::mutex& mutex, Slots<Slot>& slots, int index)
{
    std::unique_ptr<Slot> slot;
    {
        std::lock_guard<std::mutex> lock(mutex);
        slot = Take(slots, index);
    }
    slot.reset();
}

void DeliverWord(void* context, const uint8_t* bytes, size_t size)
{
    auto& slot = *static_cast<InputSlot*>(context);
    uint32_t word = 0;
    for (size_t i = 0; i < size; ++i)
        word |= static_cast<uint32_t>(bytes[i]) << (8 * i);
    slot.callback(MidiInKind::Data, slot.instance, word);
}

void Deliver(InputSlot& slot, const unsigned char* bytes, size_t size)
{
    if (!slot.started.load(std::memory_order_acquire) || !bytes || size == 0)
        return;
    if (slot.raisePriority && !slot.priorityTried) {
        slot.priorityTried = true;
        MidiRaiseThreadPriority();
    }
    // A JACK event may pack several messages (the note-offs of keys let go
    // in one instant), clock bytes between or inside them, a system
    // exclusive before them: each whole message is played, so that no
    // note-off is lost, and only a message cut short goes.
    MidiEventSplitter::Split(bytes, size, DeliverWord, &slot);
}

void OnRtMidiInput(double /*stamp*/, std::vector<unsigned char>* message, void* user)
{
    if (message)
        Deliver(*static_cast<InputSlot*>(user), message->data(), message->size());
}

// The name pattern of the program's own JACK clients: JACK adds "-NN" to the
// second and later clients of one name.
std::string OwnClientPattern(const std::string& clientName)
{
    std::string escaped;
    for (char c : clientName) {
        if (std::strchr(".^$|()[]{}*+?\\", c))
            escaped += '\\';
        escaped += c;
    }
    return "^" + escaped + "(-[0-9]+)?:";
}

constexpr const char* OrderPortName = "MIDI order";

// Connects every order port of the program's MIDI inputs to every audio input
// of its audio clients. JACK runs a client only after the clients that feed
// its inputs, so each cycle the notes of that cycle are played before the
// audio client renders its block.
void LinkOrderPorts(jack_client_t* client, const std::string& clientName)
{
    const std::string own = OwnClientPattern(clientName);
    const char** orders = jack_get_ports(client, (own + OrderPortName + "$").c_str(),
                                         JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput);
    const char** inputs =
        jack_get_ports(client, own.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput);
    for (const char** order = orders; order && *order; ++order)
        for (const char** input = inputs; input && *input; ++input)
            jack_connect(client, *order, *input); // EEXIST when linked already
    if (orders)
        jack_free(orders);
    if (inputs)
        jack_free(inputs);
}

// A JACK MIDI input on a client of the program's own rather than RtMidi's, so
// that it can carry the order port: a silent audio output linked to the audio
// client's input (LinkOrderPorts). Its process callback hands each short
// message to the slot's callback, in JACK's real-time thread. The callback
// reaches it through a gate (JackCallbackGate.h), since libjack may call a
// client the program no longer closes: one whose activation failed, or one
// of an era that passed.
class JackMidiInput {
public:
    static std::unique_ptr<JackMidiInput> Open(const std::string& clientName,
                                               const std::string& source, InputSlot& slot)
    {
        std::unique_ptr<JackMidiInput> input(new JackMidiInput(slot));
        input->client_ = JackClientOpenFor(("MIDI in " + source).c_str(), clientName.c_str(),
                                           JackNoStartServer);
        if (!input->client_) {
            slot.errors.text = "JACK: cannot open a client for the MIDI input";
            return nullptr;
        }
        jack_client_t* client = input->client_.client;
        input->gate_ = new JackCallbackGate(input->client_.era, input.get());
        input->in_ =
            jack_port_register(client, "MIDI in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        input->order_ = jack_port_register(client, OrderPortName, JACK_DEFAULT_AUDIO_TYPE,
                                           JackPortIsOutput, 0);
        if (!input->in_ || !input->order_ ||
            jack_set_process_callback(client, Process, input->gate_) != 0) {
            slot.errors.text = "JACK: cannot open the MIDI input " + source;
            return nullptr;
        }
        if (!JackClientActivate(input->client_)) {
            slot.errors.text = "JACK: the server did not activate the MIDI input " + source;
            return nullptr;
        }
        if (jack_connect(client, source.c_str(), jack_port_name(input->in_)) != 0) {
            slot.errors.text = "JACK: cannot connect the MIDI input " + source;
            return nullptr;
        }
        LinkOrderPorts(client, clientName);
        return input;
    }
    // Closing waits for the running cycle, and forgetting shuts the gate, so
    // the callback is not running when it returns.
    ~JackMidiInput() { JackClientLetGo(client_, gate_); }
    JackMidiInput(const JackMidiInput&) = delete;
    JackMidiInput& operator=(const JackMidiInput&) = delete;

private:
    explicit JackMidiInput(InputSlot& slot) : slot_(slot) {}

    static int Process(jack_nframes_t frames, void* gate)
    {
        JackCallbackGate::Pass pass(*static_cast<JackCallbackGate*>(gate));
        if (!pass)
            return 0;
        auto* input = static_cast<JackMidiInput*>(static_cast<JackCallbackGate*>(gate)->Owner());
        auto* order = static_cast<float*>(jack_port_get_buffer(input->order_, frames));
        std::memset(order, 0, sizeof(float) * frames);
        void* buffer = jack_port_get_buffer(input->in_, frames);
        const uint32_t count = jack_midi_get_event_count(buffer);
        for (uint32_t i = 0; i < count; ++i) {
            jack_midi_event_t event;
            if (jack_midi_event_get(&event, buffer, i) == 0)
                Deliver(input->slot_, event.buffer, event.size);
        }
        return 0;
    }

    InputSlot& slot_;
    JackClient client_;
    JackCallbackGate* gate_ = nullptr;
    jack_port_t* in_ = nullptr;
    jack_port_t* order_ = nullptr;
};

// A JACK MIDI output on a client of the program's own. The server makes a
// new connection part of the graph its cycles run a cycle or more after
// jack_connect returns; a message written before then goes nowhere, and a
// console's first words (its banner, the lamps of a freshly opened output)
// were lost that way on a busy machine. So the process callback leaves the
// messages in their ring until the port's connection is part of the running
// graph, then writes them in order.
class JackMidiOutput {
public:
    static std::unique_ptr<JackMidiOutput> Open(const std::string& clientName,
                                                const std::string& target, ErrorSink& errors)
    {
        std::unique_ptr<JackMidiOutput> output(new JackMidiOutput);
        output->ring_ = jack_ringbuffer_create(RingBytes);
        if (output->ring_)
            output->client_ = JackClientOpenFor(("MIDI out " + target).c_str(),
                                                clientName.c_str(), JackNoStartServer);
        if (!output->ring_ || !output->client_) {
            errors.text = "JACK: cannot open a client for the MIDI output";
            return nullptr;
        }
        jack_client_t* client = output->client_.client;
        output->gate_ = new JackCallbackGate(output->client_.era, output.get());
        output->out_ =
            jack_port_register(client, "MIDI out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        if (!output->out_ || jack_set_process_callback(client, Process, output->gate_) != 0) {
            errors.text = "JACK: cannot open the MIDI output " + target;
            return nullptr;
        }
        if (!JackClientActivate(output->client_)) {
            errors.text = "JACK: the server did not activate the MIDI output " + target;
            return nullptr;
        }
        if (jack_connect(client, jack_port_name(output->out_), target.c_str()) != 0) {
            errors.text = "JACK: cannot connect the MIDI output " + target;
            return nullptr;
        }
        return output;
    }
    // Closing waits for the running cycle, and forgetting shuts the gate, so
    // the callback is not running when the ring goes. What the ring holds for
    // a connected port leaves first: a close right behind the last words (the
    // key echo of the keys a silent keyboard's time-out lets go, the cleared
    // displays before the MIDI settings reopen the outputs) must not cut them
    // off.
    ~JackMidiOutput()
    {
        if (JackClientUsable(client_))
            Drain();
        JackClientLetGo(client_, gate_);
        if (ring_)
            jack_ringbuffer_free(ring_);
    }
    JackMidiOutput(const JackMidiOutput&) = delete;
    JackMidiOutput& operator=(const JackMidiOutput&) = delete;

    // One message, for the next cycle; false when the ring is full. Called by
    // one thread at a time (the layer's output lock).
    bool Send(const unsigned char* bytes, size_t size)
    {
        const uint32_t length = static_cast<uint32_t>(size);
        if (size == 0 || jack_ringbuffer_write_space(ring_) < sizeof length + size)
            return false;
        jack_ringbuffer_write(ring_, reinterpret_cast<const char*>(&length), sizeof length);
        jack_ringbuffer_write(ring_, reinterpret_cast<const char*>(bytes), size);
        return true;
    }

private:
    JackMidiOutput() = default;

    // Waits until the process callback has written the ring into the port,
    // while the port is connected; bounded, for a server that stopped calling.
    void Drain()
    {
        if (!ring_ || !out_)
            return;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(DrainMs);
        while (jack_ringbuffer_read_space(ring_) > 0 && jack_port_connected(out_) > 0 &&
               std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    static int Process(jack_nframes_t frames, void* gate)
    {
        JackCallbackGate::Pass pass(*static_cast<JackCallbackGate*>(gate));
        if (!pass)
            return 0;
        auto* output =
            static_cast<JackMidiOutput*>(static_cast<JackCallbackGate*>(gate)->Owner());
        void* buffer = jack_port_get_buffer(output->out_, frames);
        jack_midi_clear_buffer(buffer);
        if (jack_port_connected(output->out_) == 0) {
            // Once the connection was there, a message with no one to take
            // it is gone, as on a cable pulled out; before, it waits.
            if (output->linked_)
                jack_ringbuffer_read_advance(output->ring_,
                                             jack_ringbuffer_read_space(output->ring_));
            return 0;
        }
        output->linked_ = true;
        uint32_t length = 0;
        while (jack_ringbuffer_peek(output->ring_, reinterpret_cast<char*>(&length),
                                    sizeof length) == sizeof length &&
               jack_ringbuffer_read_space(output->ring_) >= sizeof length + length) {
            jack_midi_data_t* event = jack_midi_event_reserve(buffer, 0, length);
            if (!event)
                break; // the cycle's buffer is full: the rest goes next cycle
            jack_ringbuffer_read_advance(output->ring_, sizeof length);
            jack_ringbuffer_read(output->ring_, reinterpret_cast<char*>(event), length);
        }
        return 0;
    }

    static constexpr size_t RingBytes = 65536;
    // Longer than the longest period a server runs.
    static constexpr int DrainMs = 500;
    JackClient client_;
    JackCallbackGate* gate_ = nullptr;
    jack_port_t* out_ = nullptr;
    jack_ringbuffer_t* ring_ = nullptr;
    bool linked_ = false; // touched by the process callback only
};

// The program's streams running on JACK now.
std::atomic<int> jackStreams{0};

} // namespace

void NoteJackAudioRunning(bool running)
{
    jackStreams.fetch_add(running ? 1 : -1, std::memory_order_relaxed);
}

void LinkJackMidiBeforeAudio(const std::string& clientName)
{
    JackLookup lookup;
    if (lookup.Client() != nullptr)
        LinkOrderPorts(lookup.Client(), clientName);
}

bool JackServerAnswers()
{
    return JackLookup().Client() != nullptr;
}

struct RtMidiPorts::Impl {
    std::string clientName;
    // Changed only by the thread that counts and opens, under both locks.
    std::atomic<RtMidi::Api> api{RtMidi::LINUX_ALSA};

    std::mutex inMutex;
    ErrorSink inListerErrors;
    std::unique_ptr<RtMidiIn> inLister;
    bool inListerTried = false;
    std::vector<std::string> inNames;
    std::vector<std::string> inIds;
    std::vector<uint64_t> inSerials;
    Slots<InputSlot> inputs;

    std::mutex outMutex;
    ErrorSink outListerErrors;
    std::unique_ptr<RtMidiOut> outLister;
    bool outListerTried = false;
    std::vector<std::string> outNames;
    std::vector<std::string> outIds;
    std::vector<uint64_t> outSerials;
    Slots<OutputSlot> outputs;

    mutable std::mutex errorMutex;
    std::string lastError;

    void Note(const ErrorSink& sink)
    {
        if (sink.text.empty())
            return;
        std::lock_guard<std::mutex> lock(errorMutex);
        lastError = sink.text;
    }

    // The era of the JACK clients the lists and ports belong to (see
    // FollowEra), and how often they all went; changed under both locks.
    uint64_t era = JackClientsEra();
    std::atomic<uint64_t> allLost{0};

    // ALSA's listers live as long as the layer. A back end that cannot be
    // reached is tried once: RtMidi prints each failure, and the device check
    // asks every second. JACK's ports are listed by the look-up client.
    RtMidiIn* InLister()
    {
        if (!inListerTried) {
            inListerTried = true;
            inLister = MakePort<RtMidiIn>(api, clientName, inListerErrors);
            Note(inListerErrors);
        }
        return inLister.get();
    }
    RtMidiOut* OutLister()
    {
        if (!outListerTried) {
            outListerTried = true;
            outLister = MakePort<RtMidiOut>(api, clientName, outListerErrors);
            Note(outListerErrors);
        }
        return outLister.get();
    }

    // The JACK look-ups of the device check, once the layer is on JACK.
    std::unique_ptr<JackWatch<PortLooks>> watch;
    void StartWatch()
    {
        watch = std::make_unique<JackWatch<PortLooks>>([name = clientName] {
            return PortLooks{ListJackPorts(JackPortIsOutput, name),
                             ListJackPorts(JackPortIsInput, name)};
        });
    }
    PortLook WatchJack(unsigned long flags)
    {
        if (!watch)
            StartWatch();
        const PortLooks looks =
            watch->Look(MidiLastLook::Active() ? 0 : FreshLookWaitMs, FirstLookWaitMs);
        return flags == JackPortIsOutput ? looks.inputs : looks.outputs;
    }

    // The ports of each list now; under the list's lock. ALSA's ports are
    // known by their names alone.
    PortLook ListInputs()
    {
        if (api == RtMidi::UNIX_JACK)
            return WatchJack(JackPortIsOutput);
        PortLook look;
        look.names = ListPorts(InLister(), clientName);
        look.ids.resize(look.names.size());
        return look;
    }
    PortLook ListOutputs()
    {
        if (api == RtMidi::UNIX_JACK)
            return WatchJack(JackPortIsInput);
        PortLook look;
        look.names = ListPorts(OutLister(), clientName);
        look.ids.resize(look.names.size());
        return look;
    }
    // Numbers every port that a look finds new, so that the MIDI manager
    // tells it from one that went under the same name.
    std::atomic<uint64_t> nextSerial{0};

    // Once a shutdown notice came to any JACK client of the program, libjack
    // has freed, or will free at the next client it opens, every client of
    // the program (JackClients.h). So every JACK port goes, its client
    // forgotten rather than closed, as the ports of devices gone close; and
    // both lists start anew, so that the next look lists every port of the
    // server that answers now as new, also one back under its old name.
    void FollowEra()
    {
        const uint64_t now = JackClientsEra();
        if (era == now)
            return;
        Slots<InputSlot> oldInputs;
        Slots<OutputSlot> oldOutputs;
        {
            std::scoped_lock lock(inMutex, outMutex);
            era = now;
            if (api.load() != RtMidi::UNIX_JACK)
                return;
            oldInputs.swap(inputs);
            oldOutputs.swap(outputs);
            inNames.clear();
            outNames.clear();
            inIds.clear();
            outIds.clear();
            inSerials.clear();
            outSerials.clear();
            allLost.fetch_add(1);
        }
        oldInputs.clear();
        oldOutputs.clear();
    }

    // Goes over to JACK when the program's sound runs there and its server
    // answers now, though none did when the layer chose ALSA. Every port and
    // lister of ALSA closes, outside the locks as CloseSlot does; the lists
    // start empty, so that the next look lists the JACK ports as new.
    void FollowJack()
    {
        if (api.load() == RtMidi::UNIX_JACK || jackStreams.load(std::memory_order_relaxed) <= 0 ||
            !JackServerAnswers())
            return;
        Slots<InputSlot> oldInputs;
        Slots<OutputSlot> oldOutputs;
        std::unique_ptr<RtMidiIn> oldInLister;
        std::unique_ptr<RtMidiOut> oldOutLister;
        {
            std::scoped_lock lock(inMutex, outMutex);
            oldInputs.swap(inputs);
            oldOutputs.swap(outputs);
            oldInLister = std::move(inLister);
            oldOutLister = std::move(outLister);
            inListerTried = outListerTried = false;
            inNames.clear();
            outNames.clear();
            inIds.clear();
            outIds.clear();
            inSerials.clear();
            outSerials.clear();
            api = RtMidi::UNIX_JACK;
        }
        oldInputs.clear();
        oldOutputs.clear();
    }
};

RtMidiPorts::RtMidiPorts(const std::string& clientName) : impl_(std::make_unique<Impl>())
{
    impl_->clientName = clientName;
    impl_->api = JackServerAnswers() ? RtMidi::UNIX_JACK : RtMidi::LINUX_ALSA;
    if (impl_->api == RtMidi::UNIX_JACK) {
        impl_->StartWatch();
        impl_->watch->Look(FirstLookWaitMs, FirstLookWaitMs);
    }
}

RtMidiPorts::~RtMidiPorts()
{
    {
        std::lock_guard<std::mutex> lock(impl_->inMutex);
        impl_->inputs.clear();
    }
    std::lock_guard<std::mutex> lock(impl_->outMutex);
    impl_->outputs.clear();
}

bool RtMidiPorts::UsesJack() const
{
    return impl_->api == RtMidi::UNIX_JACK;
}

std::string RtMidiPorts::LastError() const
{
    std::lock_guard<std::mutex> lock(impl_->errorMutex);
    return impl_->lastError;
}

namespace {

// What a look pairs ports by: the name, and what tells the port from
// another of that name (its client's uuid on JACK).
std::vector<wxString> PortKeys(const std::vector<std::string>& names,
                               const std::vector<std::string>& ids)
{
    std::vector<wxString> keys;
    keys.reserve(names.size());
    for (size_t i = 0; i < names.size(); ++i)
        keys.push_back(wxString::FromUTF8(
            i < ids.size() && !ids[i].empty() ? names[i] + '\n' + ids[i] : names[i]));
    return keys;
}

// The lists of one direction, kept under its lock.
struct PortList {
    std::vector<std::string>& names;
    std::vector<std::string>& ids;
    std::vector<uint64_t>& serials;
};

// Takes a fresh look at the system's ports (`list`, called under the lock)
// as the list `names`. A port still there keeps its client and connection:
// only its number in the list changes, so a keyboard being played, or a
// device being sent to, loses nothing when another device comes or goes.
// A port is the same only under the same name and id: one that went and
// another of its name that came between two looks is a device gone and one
// come. The ports whose device has gone close, outside the lock.
template <class Slot, class List>
int FollowPorts(std::mutex& mutex, List list, PortList known, std::atomic<uint64_t>& nextSerial,
                Slots<Slot>& slots)
{
    Slots<Slot> gone;
    int count;
    {
        std::lock_guard<std::mutex> lock(mutex);
        PortLook fresh = list();
        // A port whose client the server could not name this time (it was
        // going, or the server stopped answering) is taken for the one of
        // its name before, rather than for a new device.
        std::vector<bool> lent(known.names.size(), false);
        for (size_t j = 0; j < fresh.names.size(); ++j) {
            if (!fresh.ids[j].empty())
                continue;
            for (size_t i = 0; i < known.names.size(); ++i)
                if (!lent[i] && known.names[i] == fresh.names[j]) {
                    lent[i] = true;
                    fresh.ids[j] = i < known.ids.size() ? known.ids[i] : std::string();
                    break;
                }
        }
        const std::vector<int> match =
            MatchMidiPorts(PortKeys(known.names, known.ids), PortKeys(fresh.names, fresh.ids));
        Slots<Slot> kept;
        std::vector<uint64_t> serials(match.size());
        for (size_t j = 0; j < match.size(); ++j) {
            const auto i = static_cast<size_t>(match[j]);
            serials[j] = match[j] >= 0 && i < known.serials.size() ? known.serials[i]
                                                                   : nextSerial.fetch_add(1) + 1;
            if (match[j] >= 0)
                if (std::unique_ptr<Slot> slot = Take(slots, match[j]))
                    kept[static_cast<int>(j)] = std::move(slot);
        }
        gone.swap(slots);
        slots.swap(kept);
        known.names = std::move(fresh.names);
        known.ids = std::move(fresh.ids);
        known.serials = std::move(serials);
        count = static_cast<int>(known.names.size());
    }
    gone.clear();
    return count;
}

uint64_t SerialAt(const std::vector<uint64_t>& serials, int index)
{
    return index < 0 || static_cast<size_t>(index) >= serials.size()
               ? 0
               : serials[static_cast<size_t>(index)];
}

} // namespace

int RtMidiPorts::InputCount()
{
    impl_->FollowJack();
    impl_->FollowEra();
    return FollowPorts(
        impl_->inMutex, [this] { return impl_->ListInputs(); },
        PortList{impl_->inNames, impl_->inIds, impl_->inSerials}, impl_->nextSerial, impl_->inputs);
}

wxString RtMidiPorts::InputName(int index) const
{
    std::lock_guard<std::mutex> lock(impl_->inMutex);
    return NameAt(impl_->inNames, index);
}

uint64_t RtMidiPorts::InputSerial(int index) const
{
    std::lock_guard<std::mutex> lock(impl_->inMutex);
    return SerialAt(impl_->inSerials, index);
}

bool RtMidiPorts::OpenInput(int index, MidiInputCallback callback, uintptr_t instance)
{
    std::lock_guard<std::mutex> lock(impl_->inMutex);
    Take(impl_->inputs, index);
    if (!callback || index < 0 || static_cast<size_t>(index) >= impl_->inNames.size())
        return false;
    const std::string& name = impl_->inNames[static_cast<size_t>(index)];
    const bool jack = impl_->api == RtMidi::UNIX_JACK;
    const int number = jack ? -1 : FindPort(impl_->InLister(), name);
    if (jack ? !JackPortListed(JackPortIsOutput, name) : number < 0)
        return false;

    auto slot = std::make_unique<InputSlot>();
    slot->callback = callback;
    slot->instance = instance;
    // JACK runs the callback in its own real-time thread; ALSA's is RtMidi's.
    slot->raisePriority = impl_->api == RtMidi::LINUX_ALSA;
    bool open = false;
    if (jack) {
        slot->jack = JackMidiInput::Open(impl_->clientName, name, *slot);
        open = slot->jack != nullptr;
    } else {
        slot->port = MakePort<RtMidiIn>(impl_->api, impl_->clientName, slot->errors);
    }
    if (slot->port) {
        try {
            // System exclusive stays out; clock and active sensing must come in.
            slot->port->ignoreTypes(true, false, false);
            slot->port->setCallback(OnRtMidiInput, slot.get());
            slot->port->openPort(static_cast<unsigned>(number), "MIDI in");
            open = !slot->errors.failed && slot->port->isPortOpen();
        } catch (const RtMidiError& e) {
            slot->errors.text = e.getMessage();
        }
    }
    impl_->Note(slot->errors);
    if (!open)
        return false;
    impl_->inputs[index] = std::move(slot);
    return true;
}

bool RtMidiPorts::StartInput(int index)
{
    std::lock_guard<std::mutex> lock(impl_->inMutex);
    InputSlot* slot = Find(impl_->inputs, index);
    if (!slot)
        return false;
    slot->started.store(true, std::memory_order_release);
    return true;
}

void RtMidiPorts::CloseInput(int index)
{
    // Destroying the port waits for its callback (ALSA joins the input thread,
    // JACK deactivates the client after the running cycle).
    CloseSlot(impl_->inMutex, impl_->inputs, index);
}

int RtMidiPorts::OutputCount()
{
    impl_->FollowJack();
    impl_->FollowEra();
    return FollowPorts(
        impl_->outMutex, [this] { return impl_->ListOutputs(); },
        PortList{impl_->outNames, impl_->outIds, impl_->outSerials}, impl_->nextSerial,
        impl_->outputs);
}

uint64_t RtMidiPorts::AllPortsLost() const
{
    return impl_->allLost.load();
}

wxString RtMidiPorts::OutputName(int index) const
{
    std::lock_guard<std::mutex> lock(impl_->outMutex);
    return NameAt(impl_->outNames, index);
}

uint64_t RtMidiPorts::OutputSerial(int index) const
{
    std::lock_guard<std::mutex> lock(impl_->outMutex);
    return SerialAt(impl_->outSerials, index);
}

bool RtMidiPorts::OpenOutput(int index)
{
    std::lock_guard<std::mutex> lock(impl_->outMutex);
    Take(impl_->outputs, index);
    if (index < 0 || static_cast<size_t>(index) >= impl_->outNames.size())
        return false;
    const std::string& name = impl_->outNames[static_cast<size_t>(index)];
    const bool jack = impl_->api == RtMidi::UNIX_JACK;
    const int number = jack ? -1 : FindPort(impl_->OutLister(), name);
    if (jack ? !JackPortListed(JackPortIsInput, name) : number < 0)
        return false;

    auto slot = std::make_unique<OutputSlot>();
    bool open = false;
    if (jack) {
        slot->jack = JackMidiOutput::Open(impl_->clientName, name, slot->errors);
        open = slot->jack != nullptr;
    } else {
        slot->port = MakePort<RtMidiOut>(impl_->api, impl_->clientName, slot->errors);
    }
    if (slot->port) {
        try {
            slot->port->openPort(static_cast<unsigned>(number), "MIDI out");
            open = !slot->errors.failed && slot->port->isPortOpen();
        } catch (const RtMidiError& e) {
            slot->errors.text = e.getMessage();
        }
    }
    impl_->Note(slot->errors);
    if (!open)
        return false;
    impl_->outputs[index] = std::move(slot);
    return true;
}

namespace {

bool SendBytes(OutputSlot& slot, const unsigned char* bytes, size_t size)
{
    slot.errors.failed = false;
    if (slot.jack) {
        slot.errors.failed = !slot.jack->Send(bytes, size);
        if (slot.errors.failed)
            slot.errors.text = "JACK: the MIDI output's queue is full";
        return !slot.errors.failed;
    }
    try {
        slot.port->sendMessage(bytes, size);
    } catch (const RtMidiError& e) {
        slot.errors.failed = true;
        slot.errors.text = e.getMessage();
    }
    return !slot.errors.failed;
}

} // namespace

bool RtMidiPorts::SendShort(int index, uint32_t word)
{
    const unsigned char bytes[3] = {static_cast<unsigned char>(word & 0xFF),
                                    static_cast<unsigned char>((word >> 8) & 0xFF),
                                    static_cast<unsigned char>((word >> 16) & 0xFF)};
    const int length = MidiShortMessageLength(bytes[0]);
    if (length == 0)
        return false;
    std::lock_guard<std::mutex> lock(impl_->outMutex);
    OutputSlot* slot = Find(impl_->outputs, index);
    return slot && SendBytes(*slot, bytes, static_cast<size_t>(length));
}

bool RtMidiPorts::SendLong(int index, const uint8_t* data, size_t size)
{
    if (!data || size == 0)
        return false;
    std::lock_guard<std::mutex> lock(impl_->outMutex);
    OutputSlot* slot = Find(impl_->outputs, index);
    return slot && SendBytes(*slot, data, size);
}

void RtMidiPorts::CloseOutput(int index)
{
    CloseSlot(impl_->outMutex, impl_->outputs, index);
}
