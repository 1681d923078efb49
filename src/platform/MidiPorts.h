#pragma once
// The MIDI devices of the system as the MIDI manager sees them: numbered input
// and output ports with names, inputs that deliver short messages to a callback,
// outputs that send short and system-exclusive messages. The real layer talks
// to JACK or ALSA (RtMidiPorts); tests install a fake (tests/support).
//
// Words: status byte in bits 0..7, first data byte in bits 8..15, second data
// byte in bits 16..23; unused bytes are 0.
#include <wx/string.h>

#include <cstddef>
#include <cstdint>

// Data: a complete short message. MoreData: a message that arrived while the
// receiver was still busy with earlier ones; the receiver may hold it back
// until the next Data. The real layers only ever deliver Data.
enum class MidiInKind { Data, MoreData };

// Called on the system's MIDI thread (ALSA: one thread per input; JACK: the
// process callback). It must not wait without bound: JACK's whole graph waits
// for it. `instance` is the value given to OpenInput.
using MidiInputCallback = void (*)(MidiInKind kind, uintptr_t instance, uint32_t word);

class MidiPorts {
public:
    virtual ~MidiPorts() = default;

    // Inputs. Call from one thread (the GUI thread).
    // InputCount takes a look at the system, as fresh as the layer gets one
    // within a short bound (within a MidiLastLook, the last one it has);
    // InputName and OpenInput refer to the list of that look. The program's own ports are not listed.
    // An open input stays open and running across a look, with no gap, and
    // from then on answers to its port's index in the new list
    // (MatchMidiPorts); an open input whose port the look no longer finds
    // (also one whose port went and another of its name came, see
    // InputSerial) is closed by it, as by CloseInput, before InputCount
    // returns.
    virtual int InputCount() = 0;
    // The port's name as the system reports it; empty outside 0..count - 1.
    virtual wxString InputName(int index) const = 0;
    // A number that tells the port at `index` from another of its name: the
    // same for a port across looks while it stays, another for a port that
    // went and one of the same name that came between two looks (a MIDI
    // bridge restarted). 0 where the layer knows its ports by name alone;
    // 0 outside 0..count - 1.
    virtual uint64_t InputSerial(int /*index*/) const { return 0; }
    // Opens input `index` of the last look; messages reach `callback` only
    // after StartInput. Opening an open index closes it first. False when the
    // device is gone or the system refuses; nothing is open then.
    virtual bool OpenInput(int index, MidiInputCallback callback, uintptr_t instance) = 0;
    virtual bool StartInput(int index) = 0;
    // When it returns, the callback of that input is not running and is never
    // called again. So never call it while holding a lock the callback takes.
    virtual void CloseInput(int index) = 0;

    // Outputs. Counting, opening and closing from one thread; the sends from
    // any thread (they are serialised inside the layer). OutputCount takes a
    // fresh look as InputCount does: an open output stays open across it,
    // with nothing it was given lost, and from then on answers to its port's
    // index in the new list (MatchMidiPorts); one whose port the look no
    // longer finds is closed by it.
    virtual int OutputCount() = 0;
    virtual wxString OutputName(int index) const = 0;
    virtual uint64_t OutputSerial(int /*index*/) const { return 0; }
    virtual bool OpenOutput(int index) = 0;
    // Sends the bytes of a short message (its length follows from the status
    // byte). False when the output is not open, the word holds no status byte
    // or the system refuses.
    virtual bool SendShort(int index, uint32_t word) = 0;
    // Sends a system-exclusive message. The bytes are copied or sent before it
    // returns, so the caller may reuse its buffer at once.
    virtual bool SendLong(int index, const uint8_t* data, size_t size) = 0;
    virtual void CloseOutput(int index) = 0;

    // How often every port of the system went at once (the JACK server the
    // layer used went away, or libjack let go of the program's clients):
    // counted by the look that finds it, which then lists every port as new,
    // also one under a name an earlier look listed, and has closed every
    // input and output that was open. 0 where that never happens.
    virtual uint64_t AllPortsLost() const { return 0; }
};

// While one lives, the looks the calling thread asks for (InputCount,
// OutputCount) take the last look the layer has at once and ask for a fresh
// one, which the next look gets: for a check that comes again soon (the MIDI
// manager's, once a second), so that a system slow to answer (a JACK server
// that stalls) never holds the thread. Nests.
class MidiLastLook {
public:
    MidiLastLook();
    ~MidiLastLook();
    MidiLastLook(const MidiLastLook&) = delete;
    MidiLastLook& operator=(const MidiLastLook&) = delete;

    // Whether one lives on the calling thread.
    static bool Active();
};

// The layer in force: the real one (created on first use, kept until
// ReleaseMidiPorts) unless a test installed another.
MidiPorts& GetMidiPorts();
// At the program's end, once nothing sends or listens any more (the MIDI
// manager stopped): the real layer closes its device clients and listers.
// A client left to die with the process holds a JACK server: a synchronous
// one waits for it every cycle until it notices the client gone, and answers
// no other client meanwhile, so a start right after this one waited for
// its first client 10 s and more. Nothing is closed once a JACK client of
// the program was shut down since the layer was made (see JackClients.h).
void ReleaseMidiPorts();
// Installs `ports` (not owned); nullptr restores the real layer. Answers the
// layer installed before (nullptr: the real one).
MidiPorts* SetMidiPorts(MidiPorts* ports);

// The number of bytes of the short message that begins with `status`: 3 for
// notes, key pressure, controllers, pitch bend and song position, 2 for
// program change, channel pressure, time code and song select, 1 for the
// one-byte system messages; 0 where no short message begins (data bytes,
// 0xF0 and 0xF7 of system exclusive, the undefined 0xF4 and 0xF5).
int MidiShortMessageLength(uint8_t status);

// Best effort: puts the calling thread under SCHED_FIFO at a moderate
// real-time priority. False (and nothing changed) where the system does not
// allow it, as for most desktop users without a real-time limit.
bool MidiRaiseThreadPriority();
