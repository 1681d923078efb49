#pragma once
// The console layout: the stop jambs, the centre with its extra rows, the
// keyboard bands from the pedal up, the piston rows and the enclosure row, all
// in console pixels. ComputeConsoleGeometry turns the loaded organ's display
// settings into it and writes each manual's own layout values; it needs no
// window, so the arithmetic can be checked on its own.
#include <cstdint>

class OrgFile;

struct ConsoleGeometry {
    int16_t JambWidth = 0;
    int16_t JambHeight = 0;
    int16_t JambTop = 0;
    int16_t LeftJambX = 0;
    int16_t RightJambX = 0;
    int16_t ExtraStopsWidth = 0;
    int16_t ExtraStopRowsHeight = 0;
    int16_t ExtraStopsX = 0;
    int16_t CentreTop = 0;
    int16_t ManualsTop = 0;
    int16_t ButtonRowsTop = 0;
    int16_t ExtraStopRowsTop = 0;
    int16_t CentreX = 0;
    int16_t TrimTop = 0;
    int16_t CentreWidth = 0;
    int16_t ButtonsX = 0;
    int16_t ButtonsWidth = 0;
    int16_t ButtonRowsHeight = 0;
    int16_t EnclosuresWidth = 0;
    int16_t EnclosuresY = 0;
};

// What the layout reads beside the organ: the panel's two show options and
// the "ShortOctave" setting (0 normal, 1 and 2 the short-octave modes).
struct ConsoleViewOptions {
    bool manualsShown = true;
    bool enclosurePedalsShown = true;
    int shortOctave = 0;
};

// Computes the layout of `organ`; writes each manual's rectangle (x, width,
// height, rectTop), keysTop and pistonsTop, and the top of every keyboard band
// (trim included) into bandTop[0..6]. A manual counts as shown when its
// IsVisible says so.
ConsoleGeometry ComputeConsoleGeometry(OrgFile& organ, const ConsoleViewOptions& options,
                                       int16_t bandTop[7]);

// The drawn width of a keyboard of `keys` keys starting at MIDI note
// `firstNote`: 7 per pedal key (14 at every C and F after the first), 12 per
// natural of a manual, plus 1; the short octave leaves the first four keys
// of a keyboard from note 36 out.
int KeyboardWidth(bool pedal, int firstNote, int keys, int shortOctave);
