#pragma once
// The small pictures the toolbar meters are painted from: scales, pointers,
// digits, buttons and the MIDI panel. They are our own artwork, drawn pixel by
// pixel from the recipes in the source the first time a meter asks, and shared
// by every meter until the program ends.
#include <wx/bitmap.h>
#include <wx/image.h>

namespace meter_images {

// The button pictures, 10 x 12 each, raised and pressed.
enum ButtonImage {
    UpRaised,
    UpPressed,
    DownRaised,
    DownPressed,
    SharpRaised,
    SharpPressed,
    FlatRaised,
    FlatPressed,
    PlusRaised,
    PlusPressed,
    MinusRaised,
    MinusPressed,
    ButtonImageCount
};

enum DigitColour { BlackDigits, GreenDigits, RedDigits };

struct ImageSet {
    wxBitmap pointerDown;   // 9 x 12
    wxBitmap pointerUp;     // 9 x 12
    wxBitmap plainScale;    // 80 x 24
    wxBitmap enclosureUp;   // 80 x 24
    wxBitmap enclosureDown; // 80 x 24
    wxBitmap volumeScale;   // 70 x 24
    wxBitmap buttons[ButtonImageCount];
    wxBitmap digits[3][10]; // 6 x 10, by DigitColour
    wxBitmap percent[2];    // 8 x 10
    wxBitmap midiPanel;     // 32 x 24
};

// Fills every slot that is still empty; the first meter calls it.
void LoadImages();
// The shared pictures (empty before LoadImages).
const ImageSet& Images();

// The recipes, as images (for tests and for the placeholders that draw them).
wxImage PointerImage(bool up);
wxImage DigitImage(int digit, DigitColour colour);
wxImage ButtonPicture(ButtonImage which);

} // namespace meter_images
