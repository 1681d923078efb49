#pragma once
// The bundled demo organ: a pedal and two manuals with synthesised pipes, written
// as a short-form disposition "Demo.disp" with its WAV samples in one folder per
// division and stop.
//
//   Pedal (C..f', 30 keys):   Subbass 16', Octave 8' (two loops per pipe),
//                             Gedackt 8' (borrows the Swell's by "REF:")
//   Great (I, C..g''', 56):   Principal 8', Octave 4' (stereo), Mixture III
//                             (long releases in files of their own, LongRelDir)
//   Swell (II, C..g''', 56):  Gedackt 8', Flute 4' (48000 Hz), Oboe 8' (pipe
//                             texts with "\" and in lower case), in an
//                             enclosure with a tremulant
//   Couplers I+P and II+P (in the Pedal), II+I (in the Great); one windchest
//   group per division; labels; four
//   generals, the first ("p", the main registration) drawing Subbass 16',
//   Principal 8' and Flute 4'; the load set "Small" (the first stop of each
//   division).
#include <cstdint>
#include <string>

namespace testdata {

struct DemoOrganResult {
    bool ok = false;
    std::string error;   // what went wrong when not ok
    std::string dispPath;
    int sampleFiles = 0;
    uint64_t bytes = 0;  // bytes of all files written
};

// Name of the disposition inside the folder.
constexpr const char* DemoDispName = "Demo.disp";

// Writes the demo organ into `folder`, creating it (and its parents) when
// needed; files of an earlier run are overwritten.
DemoOrganResult WriteDemoOrgan(const std::string& folder);

// Name of the demo's user-settings file inside the user folder.
constexpr const char* DemoUserName = "Demo.user";

// Writes the demo's user-settings file into `userFolder` (created when
// needed) unless one is there already: the organist's own settings are never
// replaced. It starts empty but for the organ's name: the registration the
// program recalls after every load (Subbass 16' on the Pedal, Principal 8' on
// the Great, Flute 4' on the Swell) is the disposition's first general, which
// stands for the main registration. `written` tells whether a file was
// written.
bool WriteDemoUserSettings(const std::string& userFolder, bool& written, std::string& error);

} // namespace testdata
