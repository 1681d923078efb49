#pragma once
// The keyboards of the console in simple perspective: keys converge toward
// the back (the top of the picture), a pressed key sits lower. The shapes are
// computed here as polygons so that their arithmetic stands on its own; the
// drawing functions fill them with the keyboard's colours.
#include "model/OrgManual.h"

#include <wx/gdicmn.h>

#include <cstdint>
#include <vector>

class wxBrush;
class wxDC;

namespace keyboard {

// The most keys the console draws of one keyboard.
constexpr int MaxKeys = OrgManual::DrawnKeys;

// Moves x toward the middle of the keyboard at x0 with width w: k = 0 leaves
// it, k = 32 moves it fully. Divisions truncate toward zero.
int Perspective(int x, int x0, int w, int k);
bool IsSharp(int note);
// The x of `note` on a manual (84 pixels an octave) or on the pedal (98),
// relative to the keyboard's first note `first` drawn at x0.
int ManualKeyX(int x0, int first, int note);
int PedalKeyX(int x0, int first, int note);

// What one keyboard's drawing needs to know.
struct Keyboard {
    bool pedal = false;
    bool visible = false;
    bool inverted = false;
    bool wooden = false;
    int x0 = 0;       // the manual's rectangle x
    int width = 1;    // the manual's rectangle width
    int top = 0;      // KeysTop
    int rectY = 0;    // the rectangle's y
    int firstNote = 0;   // the note of key index 0
    int keys = 0;        // key indices 0 .. keys - 1
    int shortOctave = 0; // the mode when active (first note 36, more than 4 keys), else 0
    // The first drawn key index and the note it is drawn as.
    int FirstDrawn() const { return shortOctave != 0 ? 4 : 0; }
    int DrawnFirstNote() const { return shortOctave != 0 ? 40 : firstNote; }
    int P(int x, int k) const { return Perspective(x, x0, width, k); }
};

Keyboard Describe(const OrgManual& manual, int index, int shortOctave);
// The x of key index `key`.
int KeyX(const Keyboard& board, int key);
// The key index whose state key index `key` shows: the short octave lets some
// drawn keys show the keys that sound there.
int StateSource(const Keyboard& board, int key);

// Polygons of one key in drawing order.
std::vector<wxPoint> NaturalOutline(const Keyboard& board, int key, bool pressed);
// Side, front and top face of a manual sharp.
std::vector<std::vector<wxPoint>> SharpFaces(const Keyboard& board, int key, bool pressed);
// Side (or, for a sharp, left and right), top and front faces of a pedal key.
std::vector<std::vector<wxPoint>> PedalFaces(const Keyboard& board, int key, bool pressed);
// The pedal board under the pedal keys.
std::vector<wxPoint> PedalboardOutline(const Keyboard& board);
// Where the keys of a visible keyboard may leave pixels, each key up or
// pressed, with a pixel around their outlines for the smoothed edges: a
// pressed key reaches below the keyboard's band. Empty for an invisible one.
wxRect Reach(const Keyboard& board);

struct Brushes {
    const wxBrush* wood;
    const wxBrush* pedal;
    const wxBrush* white;
    const wxBrush* lightGrey;
    const wxBrush* black;
    const wxBrush* dark;
};
// The panel's colours of the keys.
const Brushes& DefaultBrushes();

// Draws key `drawIndex` of the running order (key drawIndex + 4 with an active
// short octave) from the key words `states`; a key outside the keyboard or an
// invisible keyboard draws nothing.
void DrawManualKey(wxDC& dc, const Keyboard& board, int drawIndex, const int16_t* states,
                   const Brushes& brushes);
void DrawPedalKey(wxDC& dc, const Keyboard& board, int drawIndex, const int16_t* states,
                  const Brushes& brushes);
// Every key, in pairs from both ends toward the middle so that inner keys
// cover outer ones.
void DrawKeyboard(wxDC& dc, const Keyboard& board, const int16_t* states, const Brushes& brushes);
void DrawPedalboard(wxDC& dc, const Keyboard& board);

} // namespace keyboard
