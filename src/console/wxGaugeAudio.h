#pragma once
// A small bar-graph control for audio levels: 32 one-pixel segments lighting
// from green through yellow to orange, and a red overload lamp at the right that
// stays lit until reset. It paints pieces of one shared 73 x 22 picture (unlit
// row on top, lit row below); a level change repaints only the changed strip.
#include <wx/control.h>

class wxBitmap;
class wxDC;

// The shared picture, null until LoadGaugePicture (the main frame loads it).
const wxBitmap* GetGaugePicture();
// Builds the picture once; later calls keep it.
void LoadGaugePicture();
// Drops the picture (tests, and the frame's end).
void FreeGaugePicture();

class wxGaugeAudio : public wxControl {
public:
    static constexpr int Segments = 32;

    wxGaugeAudio(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);

    // Levels above 32 light the lamp and show a full bar; below 0 show none.
    void SetLevel(int level);
    void ResetOverload();
    int Level() const { return level_; }
    bool Overload() const { return overload_; }
    // Draws the whole gauge from its state; nothing without the picture.
    void Draw(wxDC& dc) const;

private:
    void OnPaint(wxPaintEvent& event);
    void OnEraseBackground(wxEraseEvent& event);

    int level_ = 0;
    bool overload_ = false;

    wxDECLARE_EVENT_TABLE();
};
