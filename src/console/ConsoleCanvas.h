#pragma once
// The console's canvas for its controls: draws into a device context (the
// console bitmap's) and copies what a control drew on to a second one (the
// window's) when given. Background restoring is the creator's: the console
// panel hands in its own.
#include "model/OrgCanvas.h"

#include <wx/gdicmn.h>

#include <functional>

class wxBitmap;
class wxDC;

// The bitmap that draws `picture`: made on first use and kept in the
// picture's cache. Not valid for a picture without pixels.
const wxBitmap& BitmapOf(const OrgImage& picture);

class ConsoleCanvas : public OrgCanvas {
public:
    using Restore = std::function<void(wxDC& dc, const wxRect& rect)>;

    explicit ConsoleCanvas(wxDC& dc, wxDC* front = nullptr, Restore restore = Restore());

    void RestoreBackground(const OrgRect16& rect) override;
    void DrawPicture(const OrgImage& picture, int x, int y) override;
    void DrawCaption(const OrgFont& font, const wxString& text, const OrgBox& box) override;
    void DrawCaptionWithin(const OrgFont& font, const wxString& text, const OrgBox& box) override;
    void DrawBox(const OrgBox& box, const OrgColour* frame, int frameWidth,
                 const OrgColour* fill) override;
    void DrawKeyboard(const OrgManual& manual, const int16_t* states) override;
    void FillPolygon(const OrgPixel* corners, int count, const OrgColour& colour) override;
    void Present(const OrgBox& box) override;

private:
    wxDC& dc_;
    wxDC* front_;
    Restore restore_;
};
