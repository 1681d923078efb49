#pragma once
// The main frame's meters on the toolbar: creating them with the toolbar's
// row and the enclosure meters of each loaded organ. The frame's own handlers
// feed them from the program events.
class MidiMeter;
class OrgMeter;
class OrgTransMeter;
class wxFrame;
class wxString;
class wxWindow;

struct OrgFrameMeters {
    OrgTransMeter* transpose = nullptr;
    OrgTransMeter* fineTune = nullptr;
    OrgMeter* volume = nullptr;
    MidiMeter* midi = nullptr;
    OrgMeter* crescendo = nullptr;
};

// The fixed meters; all null before CreateFrameMeters and without a toolbar.
OrgFrameMeters& FrameMeters();

// Creates the fixed meters on the toolbar and has the toolbar build its row.
// Nothing without a toolbar.
void CreateFrameMeters(wxFrame* frame);
// Puts the toolbar's placement back to where the per-organ controls start.
void ResetEnclosureMeterPlace();
// Creates enclosure meter `index` (0..5, id OrgCmd::EnclosureMeter(index)) at the toolbar's
// next place; null without a toolbar.
wxWindow* CreateEnclosureMeter(int index, const wxString& toolTip);
// Shows an enclosure's MIDI position on its meter, in the direction the
// setting of its MIDI-assignable function gives (`midiInput` is the
// enclosure's MIDI input number).
void ShowEnclosureMeter(wxWindow* meter, int position, int midiInput);
