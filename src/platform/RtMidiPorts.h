#pragma once
// The MIDI layer over RtMidi. It chooses its back end when it is made: JACK
// when a JACK server answers, ALSA otherwise. (RtMidi's own choice would try
// ALSA first, which fails outright where there is no /dev/snd/seq.) A server
// may refuse clients for a moment (one starting, or one that has just lost a
// killed program's client) and take the sound's client a moment later: while
// the program's sound runs on JACK, a layer that chose ALSA for want of a
// server looks for it again at each look at the devices (the device check,
// once a second), and once it answers goes over to it. The devices open on
// ALSA then close, as devices gone do, and the device check opens those of
// the new lists.
// RtMidi's errors stay inside: a failing call answers false or nothing.
// On JACK each input and each output is a client of the program's own
// (libjack) rather than RtMidi's: an input so that it can be linked ahead of
// the audio stream (see LinkJackMidiBeforeAudio), an output so that it keeps
// its first messages until its connection runs. The ports are listed by the
// program's one look-up client (JackLookup), so a list always shows the
// server that answers now, on a watcher thread of the layer's: a look waits
// for a fresh list a bounded while, and a server that stalls leaves it the
// last list, so that the device check never holds the GUI thread in libjack.
// A JACK port is known by its name and its client's uuid: one that went and
// another of its name that came between two looks are a device gone and one
// come (InputSerial). The clients follow JackClients' rules: once any
// client of the program had a shutdown notice, every port is forgotten and
// the lists start anew (AllPortsLost), and the device check opens the
// devices again on whichever server answers then. On ALSA, RtMidi lists and
// opens the ports.
#include "platform/MidiPorts.h"

#include <memory>
#include <string>

class RtMidiPorts final : public MidiPorts {
public:
    // `clientName` names the program's own ports in the system's lists.
    explicit RtMidiPorts(const std::string& clientName = "Pelmora");
    ~RtMidiPorts() override;
    RtMidiPorts(const RtMidiPorts&) = delete;
    RtMidiPorts& operator=(const RtMidiPorts&) = delete;

    bool UsesJack() const;
    // The last error RtMidi reported, for diagnostics; empty when none.
    std::string LastError() const;

    int InputCount() override;
    wxString InputName(int index) const override;
    uint64_t InputSerial(int index) const override;
    bool OpenInput(int index, MidiInputCallback callback, uintptr_t instance) override;
    bool StartInput(int index) override;
    void CloseInput(int index) override;

    int OutputCount() override;
    wxString OutputName(int index) const override;
    uint64_t OutputSerial(int index) const override;
    bool OpenOutput(int index) override;
    bool SendShort(int index, uint32_t word) override;
    bool SendLong(int index, const uint8_t* data, size_t size) override;
    void CloseOutput(int index) override;

    uint64_t AllPortsLost() const override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// On JACK, links the program's MIDI inputs (clients named `clientName`) to the
// audio inputs of its audio clients of that name, so that JACK runs every MIDI
// input before the audio each cycle and a note is heard in the block of the
// cycle it came in. The MIDI layer links each input it opens; the audio layer
// calls this when it has started a stream with an input. Nothing happens
// without a server.
void LinkJackMidiBeforeAudio(const std::string& clientName = "Pelmora");

// True when a JACK server answers under the name the environment selects
// (JACK_DEFAULT_SERVER); never starts one. Asks through the program's
// look-up client (JackLookup).
bool JackServerAnswers();

// The audio layer tells when a stream of the program's starts and stops
// running on a JACK server (true and false in pairs).
void NoteJackAudioRunning(bool running);
