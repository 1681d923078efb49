/*
 * Builds the program's MIDI and sound over the test's JACK server and takes them down again.
 * UseJack installs the JACK ports, wrapped when asked, for the program. StartMidi and StartEngine
 * then build the manager and the engine over them. StopProgram removes these in reverse, and Stop
 * then drops the lamp panel as well.
 */
#include "support/JackOrganRig.h"

#include "foundation/OrgConfig.h"
#include "midi/OrgMidi.h"
#include "platform/AudioOutputApi.h"
#include "platform/RtMidiPorts.h"
#include "sound/OrgSound.h"
#include "support/JackMidiTools.h"

JackOrganRig::JackOrganRig() = default;

JackOrganRig::~JackOrganRig()
{
    // Stop is a no-op on reset members, so a test that already stopped is fine.
    Stop();
}

::testing::AssertionResult JackOrganRig::AddLamps(OrgConfig& config)
{
    lamps = std::make_unique<JackMidiDump>("lamps");
    if (!lamps->Ready())
        return ::testing::AssertionFailure() << "no lamps: jack_midi_dump (package jackd2)";
    config.SetMidiOutCount(1);
    config.SetMidiOutPortName(0, "lamps:input");
    config.SetMidiOutMask(0, 0xFFFF);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult JackOrganRig::UseJack(bool audio, const PortsWrap& wrap)
{
    ports_ = std::make_unique<RtMidiPorts>();
    if (!ports_->UsesJack())
        return ::testing::AssertionFailure() << "the MIDI ports do not use JACK";
    // The wrapper gets a reference to *ports_, so ports_ must outlive wrapped_.
    if (wrap)
        wrapped_ = wrap(*ports_);
    SetMidiPorts(wrapped_ ? wrapped_.get() : static_cast<MidiPorts*>(ports_.get()));
    audio_ = audio;
    if (audio_)
        SetAudioApiFactory(CreateRtAudioApi);
    return ::testing::AssertionSuccess();
}

OrgMidi& JackOrganRig::StartMidi(bool outputs)
{
    midi = std::make_unique<OrgMidi>(false);
    midi->OpenInputs();
    if (outputs)
        midi->OpenOutputs();
    return *midi;
}

::testing::AssertionResult JackOrganRig::StartEngine()
{
    engine = std::make_unique<OrgSound>();
    if (!engine->OpenAllSounds())
        return ::testing::AssertionFailure() << "the engine opened no sound";
    return ::testing::AssertionSuccess();
}

std::string JackOrganRig::MidiError() const
{
    return ports_ ? ports_->LastError() : std::string();
}

void JackOrganRig::Stop()
{
    StopProgram();
    lamps.reset();
}

void JackOrganRig::StopProgram()
{
    engine.reset();
    if (midi)
        midi->Shutdown();
    midi.reset();
    if (ports_) {
        // Only a rig that installed ports uninstalls them, and the audio factory only when UseJack
        // set it.
        SetMidiPorts(nullptr);
        if (audio_)
            SetAudioApiFactory(nullptr);
    }
    audio_ = false;
    // wrapped_ goes before ports_, which it refers to.
    wrapped_.reset();
    ports_.reset();
}
