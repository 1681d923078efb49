/*
 * Turns a keyboard's description into perspective polygons and paints them with wxDC. Describe
 * copies one manual's drawing facts into a Keyboard. KeyX places each key index by octave and
 * pitch class, and the outline and face functions build its polygons through Keyboard::P, which
 * applies Perspective. The Draw functions fill those polygons in key order, taking each key's
 * pressed state from the caller's state words through StateSource. Reach runs the same polygon
 * builders for both key positions, so the area it reports matches what drawing can touch.
 */
#include "console/KeyboardDrawing.h"

#include "model/OrgManual.h"

#include <wx/brush.h>
#include <wx/dc.h>
#include <wx/pen.h>

#include <algorithm>

namespace keyboard {
namespace {

// Left edge of each pitch class within an 84-pixel manual octave: the seven naturals sit 12 pixels
// apart (C 0, D 12, ... B 72), and each sharp lies between two of them.
constexpr int Offsets[12] = {0, 9, 12, 21, 24, 36, 45, 48, 57, 60, 69, 72};

int PitchClass(int note)
{
    // Kept in 0..11 for negative notes too: -1 gives 11.
    return ((note % 12) + 12) % 12;
}

int Octave(int note)
{
    // Floor division, so notes below 0 fall into octave -1 and lower: -1 and -12 give -1, -13
    // gives -2.
    return note >= 0 ? note / 12 : -((11 - note) / 12);
}

int PedalOffset(int n)
{
    // Pedal keys are 7 pixels apart, with one extra 7-pixel gap after E and another before the
    // next C, so an octave spans 98: E sits at 28, F at 42, B at 84 and the next C at 98.
    return Octave(n) * 98 + PitchClass(n) * 7 + (PitchClass(n) > 4 ? 7 : 0);
}

int LastDrawn(const Keyboard& b)
{
    return std::min(b.keys, MaxKeys) - 1;
}

bool InRange(const Keyboard& b, int key)
{
    return b.visible && key >= b.FirstDrawn() && key <= LastDrawn(b);
}

bool LowerHalf(const Keyboard& b, int key)
{
    // Keys in the lower half of the drawn count show their side face at the right, the others at
    // the left.
    return key < std::min(b.keys, MaxKeys) / 2;
}

void Fill(wxDC& dc, const std::vector<wxPoint>& points)
{
    dc.DrawPolygon(static_cast<int>(points.size()), points.data(), 0, 0, wxODDEVEN_RULE);
}

} // namespace

int Perspective(int x, int x0, int w, int k)
{
    // A zero width would divide by zero below, so x is then returned unchanged.
    if (w == 0)
        return x;
    // d runs from about -40 at the left edge to 40 at the right. With x0 = 0 and w = 100, x = 100
    // and k = 32 give d = 40 and a result of 60, while x = 0 gives 40.
    const int d = ((x - x0 - w / 2) * 80) / w;
    return x - (d * k) / 32;
}

bool IsSharp(int note)
{
    switch (PitchClass(note)) {
    case 1:
    case 3:
    case 6:
    case 8:
    case 10:
        return true;
    default:
        return false;
    }
}

int ManualKeyX(int x0, int first, int note)
{
    return x0 + (Octave(note) - Octave(first)) * 84 + Offsets[PitchClass(note)] -
           Offsets[PitchClass(first)];
}

int PedalKeyX(int x0, int first, int note)
{
    return x0 + PedalOffset(note) - PedalOffset(first);
}

Keyboard Describe(const OrgManual& manual, int index, int shortOctave)
{
    Keyboard b;
    b.pedal = index == 0;
    b.visible = manual.IsVisible();
    b.inverted = manual.keyColourInverted;
    b.wooden = manual.keyColourWooden;
    const OrgRect16 r = manual.GetRect();
    b.x0 = r.x;
    b.width = r.width;
    b.rectY = r.y;
    b.top = manual.keysTop;
    b.firstNote = manual.firstMidiNote;
    b.keys = std::clamp<int>(manual.accessibleKeyCount, 0, OrgManual::KeyCount);
    // The short octave applies only to a keyboard starting at note 36 with more than four keys;
    // otherwise it is 0 and drawing starts at index 0.
    b.shortOctave = (b.firstNote == 36 && shortOctave != 0 && b.keys > 4) ? shortOctave : 0;
    return b;
}

int KeyX(const Keyboard& b, int key)
{
    const int note = b.firstNote + key;
    // Positions count from the first drawn note, so with an active short octave, key 4 (note 40)
    // lands at x0.
    return b.pedal ? PedalKeyX(b.x0, b.DrawnFirstNote(), note) : ManualKeyX(b.x0, b.DrawnFirstNote(), note);
}

int StateSource(const Keyboard& b, int key)
{
    // Mode 1 draws key 6 with key 0's state and key 8 with key 2's. Any other nonzero mode shifts
    // keys 4, 6 and 8 down by four, to 0, 2 and 4. Every other key shows its own state.
    if (b.shortOctave == 1) {
        if (key == 6)
            return 0;
        if (key == 8)
            return 2;
    } else if (b.shortOctave != 0) {
        if (key == 4 || key == 6 || key == 8)
            return key - 4;
    }
    return key;
}

std::vector<wxPoint> NaturalOutline(const Keyboard& b, int key, bool pressed)
{
    const int K = KeyX(b, key);
    const int m = b.top;
    const int s = pressed ? 2 : 0;
    const int pc = PitchClass(b.firstNote + key);
    // A notch makes room for a neighbouring sharp: C and F have no sharp to their left, E and B
    // none to their right, and the outermost drawn keys none outward.
    const bool leftNotch = pc != 0 && pc != 5 && key != b.FirstDrawn();
    const bool rightNotch = pc != 4 && pc != 11 && key != LastDrawn(b);
    std::vector<wxPoint> p;
    if (leftNotch) {
        // The back edge is at perspective depth 28, the notch at 16 and the front at 8; pressing
        // lowers the back by 2 pixels and the front by 4.
        p.emplace_back(b.P(K + 4, 28), m + 4 + s);
        p.emplace_back(b.P(K + 4, 16), m + 16 + s);
        p.emplace_back(b.P(K, 16), m + 16 + s);
    } else {
        p.emplace_back(b.P(K, 28), m + 4 + s);
    }
    p.emplace_back(b.P(K, 8), m + 24 + 2 * s);
    p.emplace_back(b.P(K, 8), m + 28 + 2 * s);
    p.emplace_back(b.P(K + 11, 8), m + 28 + 2 * s);
    p.emplace_back(b.P(K + 11, 8), m + 24 + 2 * s);
    if (rightNotch) {
        p.emplace_back(b.P(K + 11, 16), m + 16 + s);
        p.emplace_back(b.P(K + 8, 16), m + 16 + s);
        p.emplace_back(b.P(K + 8, 28), m + 4 + s);
    } else {
        p.emplace_back(b.P(K + 11, 28), m + 4 + s);
    }
    return p;
}

std::vector<std::vector<wxPoint>> SharpFaces(const Keyboard& b, int key, bool pressed)
{
    const int K = KeyX(b, key);
    const int m = b.top;
    const bool p = pressed;
    const int ih = p ? 15 : 11;
    std::vector<wxPoint> side;
    // The side face lies on the side toward the keyboard's middle: the right for keys in the lower
    // half, the left for the rest.
    if (LowerHalf(b, key))
        side = {{b.P(K + 7, 28), m + (p ? 7 : 4)}, {b.P(K + 7, 17), m + (p ? 20 : 15)},
                {b.P(K + 6, 18), m + ih}, {b.P(K + 6, 28), m + (p ? 3 : 0)}};
    else
        side = {{b.P(K, 28), m + (p ? 7 : 4)}, {b.P(K, 17), m + 15},
                {b.P(K + 1, 18), m + ih}, {b.P(K + 1, 28), m + (p ? 3 : 0)}};
    std::vector<wxPoint> front = {{b.P(K + 1, 18), m + ih}, {b.P(K, 17), m + 15},
                                  {b.P(K + 7, 17), m + 15}, {b.P(K + 6, 18), m + ih}};
    std::vector<wxPoint> top = {{b.P(K + 1, 28), m + (p ? 3 : 0)}, {b.P(K + 1, 18), m + ih},
                                {b.P(K + 6, 18), m + ih}, {b.P(K + 6, 28), m + (p ? 3 : 0)}};
    return {side, front, top};
}

std::vector<std::vector<wxPoint>> PedalFaces(const Keyboard& b, int key, bool pressed)
{
    const int X = KeyX(b, key);
    const int t = b.top;
    const int s = pressed ? 4 : 0;
    if (!IsSharp(b.firstNote + key)) {
        // A natural pedal's side face follows the same rule: its right edge in the lower half, its
        // left edge otherwise.
        const int E = LowerHalf(b, key) ? X + 7 : X;
        return {{{b.P(E, 32), t + 4 + s}, {E, t + 36 + s}, {E, t + 40 + s}, {b.P(E, 32), t + 12 + s}},
                {{b.P(X + 7, 32), t + 4 + s}, {X + 7, t + 36 + s}, {X, t + 36 + s}, {b.P(X, 32), t + 4 + s}},
                {{X + 7, t + 40 + s}, {X + 7, t + 36 + s}, {X, t + 36 + s}, {X, t + 40 + s}}};
    }
    // A sharp pedal shows both side faces, at its left and right edges, at depth 32 at the back
    // and 16 at the front.
    const auto face = [&](int x) {
        return std::vector<wxPoint>{{b.P(x, 32), t + s}, {b.P(x, 16), t + 16 + s},
                                    {b.P(x, 16), t + 24 + s}, {b.P(x, 32), t + 8 + s}};
    };
    return {face(X),
            face(X + 7),
            {{b.P(X + 7, 32), t + s}, {b.P(X + 7, 16), t + 16 + s}, {b.P(X, 16), t + 16 + s}, {b.P(X, 32), t + s}},
            {{b.P(X + 7, 16), t + 24 + s}, {b.P(X + 7, 16), t + 16 + s}, {b.P(X, 16), t + 16 + s},
             {b.P(X, 16), t + 24 + s}}};
}

std::vector<wxPoint> PedalboardOutline(const Keyboard& b)
{
    const int last = LastDrawn(b);
    // The board ends where the key after the last drawn one would begin; with no drawn key, it
    // collapses to the left edge x0.
    const int e = last >= b.FirstDrawn() ? KeyX(b, last + 1) : b.x0 + 1;
    const int bottom = b.rectY + 39;
    return {{b.x0, bottom}, {e - 1, bottom}, {b.P(e - 1, 32), b.rectY}, {b.P(b.x0, 32), b.rectY}};
}

wxRect Reach(const Keyboard& b)
{
    wxRect reach;
    if (!b.visible)
        return reach;
    const auto take = [&reach](const std::vector<wxPoint>& points) {
        // Each point widens the rectangle by a 3 by 3 block around it, giving one pixel of
        // smoothing on every side.
        for (const wxPoint& p : points)
            reach.Union(wxRect(p.x - 1, p.y - 1, 3, 3));
    };
    // Both key positions are taken because a pressed key reaches lower than a raised one.
    for (int key = b.FirstDrawn(); key <= LastDrawn(b); ++key)
        for (const bool pressed : {false, true}) {
            if (b.pedal) {
                for (const auto& face : PedalFaces(b, key, pressed))
                    take(face);
            } else if (IsSharp(b.firstNote + key)) {
                for (const auto& face : SharpFaces(b, key, pressed))
                    take(face);
            } else {
                take(NaturalOutline(b, key, pressed));
            }
        }
    return reach;
}

const Brushes& DefaultBrushes()
{
    static const wxBrush wood(wxColour(153, 102, 51));
    static const wxBrush pedal(wxColour(255, 153, 51));
    static const wxBrush white(wxColour(255, 255, 255));
    static const wxBrush lightGrey(wxColour(224, 224, 224));
    static const wxBrush black(wxColour(0, 0, 0));
    static const wxBrush dark(wxColour(32, 32, 32));
    // Function-local statics are built on the first call, so the pointers held in the returned
    // Brushes stay valid for the rest of the program.
    static const Brushes brushes{&wood, &pedal, &white, &lightGrey, &black, &dark};
    return brushes;
}

void DrawManualKey(wxDC& dc, const Keyboard& b, int drawIndex, const int16_t* states,
                   const Brushes& brushes)
{
    const int key = drawIndex + b.FirstDrawn();
    if (!InRange(b, key))
        return;
    // The state word is read at the state source, which differs from `key` only for the short
    // octave's keys.
    const bool pressed = states[StateSource(b, key)] != 0;
    if (!IsSharp(b.firstNote + key)) {
        // Wooden naturals keep the wood colour when pressed, and plain ones turn light grey;
        // inversion overrides both with black.
        const wxBrush* brush = b.wooden ? brushes.wood : pressed ? brushes.lightGrey : brushes.white;
        if (b.inverted)
            brush = brushes.black;
        dc.SetBrush(*brush);
        dc.SetPen(*wxLIGHT_GREY_PEN);
        const std::vector<wxPoint> outline = NaturalOutline(b, key, pressed);
        Fill(dc, outline);
        const int frontY = b.top + 24 + (pressed ? 4 : 0);
        const int K = KeyX(b, key);
        dc.DrawLine(b.P(K, 8), frontY, b.P(K + 11, 8), frontY);
        if (b.wooden && !b.inverted) {
            // a is the middle of the back edge (the outline's first and last points) and c the
            // middle of the front edge; the grain runs between them as a lighter centre line
            // between two darker ones.
            const int a = (outline.front().x + outline.back().x) / 2;
            const int c = (b.P(K, 8) + b.P(K + 11, 8)) / 2;
            const int y0 = b.top + 5;
            const int y1 = b.top + 23 + (pressed ? 4 : 0);
            dc.SetPen(wxPen(wxColour(161, 110, 59)));
            dc.DrawLine(a - 1, y0, c - 1, y1);
            dc.DrawLine(a + 1, y0, c + 1, y1);
            dc.SetPen(wxPen(wxColour(169, 118, 67)));
            dc.DrawLine(a, y0, c, y1);
        }
    } else {
        const wxBrush* brush = pressed ? brushes.dark : brushes.black;
        // Inverted sharps take the naturals' colours, so the two kinds of key swap.
        if (b.inverted)
            brush = b.wooden ? brushes.wood : pressed ? brushes.lightGrey : brushes.white;
        dc.SetBrush(*brush);
        dc.SetPen(*wxTRANSPARENT_PEN);
        const auto faces = SharpFaces(b, key, pressed);
        Fill(dc, faces[0]);
        // The side face has no outline; only inverted sharps get a grey edge on their front and
        // top.
        if (b.inverted)
            dc.SetPen(*wxGREY_PEN);
        Fill(dc, faces[1]);
        Fill(dc, faces[2]);
    }
    dc.SetPen(wxNullPen);
    dc.SetBrush(wxNullBrush);
}

void DrawPedalKey(wxDC& dc, const Keyboard& b, int drawIndex, const int16_t* states,
                  const Brushes& brushes)
{
    const int key = drawIndex + b.FirstDrawn();
    if (!InRange(b, key))
        return;
    const bool pressed = states[StateSource(b, key)] != 0;
    const bool sharp = IsSharp(b.firstNote + key);
    // The natural look: pedal wood with a black outline; inverted, black keys
    // with grey edges.
    if (sharp != b.inverted) {
        dc.SetBrush(*brushes.black);
        dc.SetPen(*wxGREY_PEN);
    } else {
        dc.SetBrush(*brushes.pedal);
        dc.SetPen(*wxBLACK_PEN);
    }
    for (const auto& face : PedalFaces(b, key, pressed))
        Fill(dc, face);
    dc.SetPen(wxNullPen);
    dc.SetBrush(wxNullBrush);
}

void DrawKeyboard(wxDC& dc, const Keyboard& b, const int16_t* states, const Brushes& brushes)
{
    if (!b.visible)
        return;
    // c is the last drawing index; with no drawn keys it is -1, and the loop below does nothing.
    const int c = std::min(b.keys, MaxKeys) - 1 - b.FirstDrawn();
    // The indices meet from both ends: with five drawn keys, the pairs are 0 and 4, then 1 and 3,
    // then 2 last. Each inner key is therefore painted over its outer neighbours.
    for (int low = 0, high = c; low <= high; ++low, --high) {
        if (b.pedal) {
            DrawPedalKey(dc, b, low, states, brushes);
            DrawPedalKey(dc, b, high, states, brushes);
        } else {
            DrawManualKey(dc, b, low, states, brushes);
            DrawManualKey(dc, b, high, states, brushes);
        }
    }
}

void DrawPedalboard(wxDC& dc, const Keyboard& b)
{
    if (!b.visible)
        return;
    const wxColour board(108, 54, 0);
    dc.SetPen(wxPen(board));
    dc.SetBrush(wxBrush(board));
    const std::vector<wxPoint> outline = PedalboardOutline(b);
    Fill(dc, outline);
    dc.SetPen(wxNullPen);
    dc.SetBrush(wxNullBrush);
}

} // namespace keyboard
