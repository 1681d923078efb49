#pragma once
// A label: a free caption and picture on the console, placed at a pixel
// position of its own in every console layout. It may have a fixed size, a
// picture (an image file or one of the organ's built-in label pictures), a
// filled background with a frame, and a caption in its text style. Clicking it
// switches nothing; while the disposition editor is open it can be dragged and
// resized.
#include "model/OrgControl.h"

#include "foundation/OrgImage.h"

#include <cstdint>

class OrgLabel : public OrgPosable {
public:
    // The size of a label with a built-in picture or no size keys.
    static constexpr int DefaultWidth = 78;
    static constexpr int DefaultHeight = 22;
    // Built-in label pictures are numbered 1..BuiltInPictureCount.
    static constexpr int BuiltInPictureCount = 13;
    // Room a caption needs on each side to fit on a built-in picture.
    static constexpr int PlateMargin = 6;

    OrgLabel();
    OrgLabel(const OrgLabel& other) = default;
    OrgLabel& operator=(const OrgLabel& other) = default;
    ~OrgLabel() override;

    wxString GetImageFile() const override;
    // Without a canvas a hit test of the rectangle (visible or not).
    bool Paint(int x, int y, OrgCanvas* canvas) override;
    // The rectangle from the position, the fixed size or the caption's, and,
    // with a filled background, the frame and padding (left and up only).
    void UpdateRect() override;
    // Console pixels clamped to the console: column = x, row = y.
    OrgCell PixelToCell(int x, int y) const override;
    // The stored pair is already in pixels: x = column, y = row.
    OrgPixel CellToPixel(int row, int column) const override;
    // The own face, else the organ's DispGroupLabelFont.
    wxString GetFontName() const override;
    // One step of a drag: the saved position moved by the distance from the
    // point where the drag began.
    bool MoveToPixel(int x, int y) override;
    // Places and sizes the label (size 0: the caption's) and rescales a
    // picture file to the new size.
    void SetGeometry(int x, int y, int width, int height) override;

    // Loads `fileName` (relative to the disposition's folder) as the picture,
    // scaled to the fixed size with `fitToSize`, or giving the label the
    // picture's size without; falls back to the built-in picture `imageNum`.
    // Returns an error text, empty on success.
    wxString LoadImage(const wxString& fileName, bool fitToSize);
    // The box that Paint draws: the rectangle widened by `padWidth` on every
    // side, and one pixel wider and higher when engraved.
    OrgBox GetBoxRect() const;

    void ReadDefinition(OrgIniValues& values, const wxString& section);
    void WriteDefinition(OrgIniValues& writer, const wxString& section);

    bool fillBackground = false;
    int16_t imageNum = 0;    // built-in label picture 1..13; 0 or less none
    int16_t frameWidth = 0;  // 0..9 pixels; 0 no frame
    int16_t padWidth = 0;    // 0..20 pixels between the rectangle and the box
    int16_t fixedWidth = 0;  // pixels; 0 or less: the caption's width
    int16_t fixedHeight = 0; // pixels; 0 or less: the caption's height
    int16_t imageWidth = 0;  // the picture file's own size; 0 for a built-in picture
    int16_t imageHeight = 0;
    OrgColour backgroundColour{0, 0, 0};
    OrgColour frameColour{0, 0, 0};
    wxString imageFile; // as written in the definition
    OrgImage bitmap;    // the picture ready to draw, or empty

private:
    OrgExtent MeasureCaption() const;
    // Widens a built-in picture in use to the label when the caption needs it.
    void FitPlate();
};
