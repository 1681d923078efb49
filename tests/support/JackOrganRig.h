#pragma once
// The program's MIDI and sound on a JACK server of the test's own, for the
// suites that play into the program and watch what comes out: a lamp panel
// the program sends to, the program's ports over JACK, its MIDI manager and
// its engine. Each suite takes the parts it needs, in this order, and the
// rig takes them down in the reverse order (Stop, or when it goes), before
// the test's own keyboards go: the program's clients leave the server first.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

class JackMidiDump;
class MidiPorts;
class OrgConfig;
class OrgMidi;
class OrgSound;
class RtMidiPorts;

class JackOrganRig {
public:
    JackOrganRig();
    ~JackOrganRig();
    JackOrganRig(const JackOrganRig&) = delete;
    JackOrganRig& operator=(const JackOrganRig&) = delete;

    // A lamp panel, jack_midi_dump "lamps", which the program's MIDI output 1
    // sends everything to.
    ::testing::AssertionResult AddLamps(OrgConfig& config);
    // The program's MIDI ports over JACK, installed for the program; `wrap`
    // may put a test's own ports over them. With `audio`, the sound goes to
    // JACK as well.
    using PortsWrap = std::function<std::unique_ptr<MidiPorts>(MidiPorts& real)>;
    ::testing::AssertionResult UseJack(bool audio, const PortsWrap& wrap = {});
    // The program's MIDI manager over the devices there are now: its inputs
    // and, with `outputs`, its outputs opened.
    OrgMidi& StartMidi(bool outputs = true);
    // The engine, its sound open.
    ::testing::AssertionResult StartEngine();
    // The last error the program's MIDI layer reported, for a failure's
    // message; empty when none (or no layer).
    std::string MidiError() const;
    // Takes everything down; harmless when done already.
    void Stop();
    // Takes the program's parts down (engine, MIDI manager, ports) and
    // leaves the lamp panel, so that a test's own clients can go in between.
    void StopProgram();

    std::unique_ptr<JackMidiDump> lamps;
    std::unique_ptr<OrgMidi> midi;
    std::unique_ptr<OrgSound> engine;

private:
    std::unique_ptr<RtMidiPorts> ports_;
    std::unique_ptr<MidiPorts> wrapped_;
    bool audio_ = false;
};
