#pragma once
// The program's own output on JACK, in place of RtAudio's: libjack (1.9.21)
// can hang a program for good in jack_client_close of a client opened for
// one question, and RtAudio opens and closes one for every device question
// ("how many devices", "what is device n") and for the device of every
// stream it opens. Here the device questions are answered by the program's
// one look-up client (JackLookup), and the stream is a client of its own
// that goes through JackClients: its ports registered before it is
// activated, its shutdown notice taken, a client whose activation failed or
// whose server went away forgotten, never closed.
//
// The answers are those RtAudio gave on JACK, so that stored device names
// keep working: a device is a client with audio ports, named after it and
// listed in the order of the server's ports; its output channels are the
// client's audio inputs; device 0 is the default output when it has any;
// the one sample rate is the server's. The stream's client is named as the
// request says, its ports "outport 0", "outport 1" and (where the device has
// inputs) "inport 0", and its outputs are connected to the device's first
// playback ports when it starts.
#include "platform/AudioOutputApi.h"

#include <memory>

std::unique_ptr<AudioOutputApi> CreateJackAudioOutput();
