/*
 * Implements a console label placed by pixel rather than by grid cell: a caption, a built-in plate
 * picture or a picture file, and an optional frame and background. UpdateRect derives the
 * rectangle from the fixed size or the measured caption, and FitPlate then stretches a built-in
 * plate to it; LoadImage and SetGeometry change the picture and size and call back into these.
 * ReadDefinition fills per-layout positions, takes the current layout's, reads style and size and
 * loads the picture. WriteDefinition first stores the live position into its layout entry and then
 * writes every layout.
 */
#include "model/OrgLabel.h"

#include "model/ConsolePanelLink.h"
#include "model/ConsolePanelLink.h"
#include "foundation/DispKeyTable.h"
#include "model/OrgModel.h"
#include "foundation/OrgImageCodec.h"
#include "foundation/OrgIniValues.h"
#include "model/OrgCanvas.h"
#include "model/OrgControlHooks.h"

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <limits>

namespace {

// Maximum lengths of the text values.
constexpr int FileNameLength = 9999;
constexpr int DisplayedTextLength = 64;

int ConsoleWidth()
{
    // Without an organ model the console counts as 0 pixels, which PixelToCell turns into 1 and
    // ReadDefinition into a read range of 0..0.
    return theOrganModel != nullptr ? theOrganModel->DispScreenSizeHoriz : 0;
}

int ConsoleHeight()
{
    return theOrganModel != nullptr ? theOrganModel->DispScreenSizeVert : 0;
}

int16_t ToInt16(int64_t v)
{
    // Clamps before narrowing, so 40000 becomes 32767 instead of wrapping to a negative value.
    return static_cast<int16_t>(std::clamp<int64_t>(v, std::numeric_limits<int16_t>::min(),
                                                    std::numeric_limits<int16_t>::max()));
}

// Entry `i` of a per-layout array, or `fallback` where the array is short.
int16_t Entry(const std::vector<int16_t>& perLayout, int i, int16_t fallback)
{
    return i >= 0 && static_cast<size_t>(i) < perLayout.size() ? perLayout[i] : fallback;
}

} // namespace

OrgLabel::OrgLabel()
{
    flags = FlagDraggable | FlagResizable;
}

OrgLabel::~OrgLabel() = default;

wxString OrgLabel::GetImageFile() const
{
    return imageFile;
}

OrgPixel OrgLabel::CellToPixel(int row, int column) const
{
    // A label's cell is a pixel: column is x and row is y, unchanged.
    return OrgPixel{column, row};
}

OrgCell OrgLabel::PixelToCell(int x, int y) const
{
    // A console narrower than one pixel still keeps the label at 1.
    OrgCell cell;
    // x 0 gives column 1, and x 5000 on a console 1024 wide gives 1024.
    cell.column = std::max(1, std::min(x, ConsoleWidth()));
    cell.row = std::max(1, std::min(y, ConsoleHeight()));
    return cell;
}

wxString OrgLabel::GetFontName() const
{
    if (!fontName.empty())
        return fontName;
    // The organ's group-label face, or empty when there is no organ.
    return theOrganModel != nullptr ? theOrganModel->DispGroupLabelFont : wxString();
}

OrgExtent OrgLabel::MeasureCaption() const
{
    return MeasureConsoleCaption(*this, caption);
}

void OrgLabel::UpdateRect()
{
    rect.x = column;
    rect.y = row;
    OrgExtent measured{0, 0};
    // Measures only when a dimension is not fixed; each fixed dimension keeps its value.
    if (fixedWidth <= 0 || fixedHeight <= 0)
        measured = MeasureCaption();
    int width = fixedWidth > 0 ? fixedWidth : measured.width;
    int height = fixedHeight > 0 ? fixedHeight : measured.height;
    // Room for the engraved shadow, which lies one pixel right and down.
    if (graved) {
        ++width;
        ++height;
    }
    int x = column;
    int y = row;
    if (fillBackground) {
        // The frame and padding grow the rectangle to the left and upwards
        // only: its right and bottom edges keep their place.
        const int e = padWidth + frameWidth;
        x -= e;
        y -= e;
        // Padding 3 and frame 2 at column 100 with width 50 give x 95 and width 55; the right edge
        // stays at 150.
        width += e;
        height += e;
    }
    rect.x = static_cast<int16_t>(x);
    rect.y = static_cast<int16_t>(y);
    rect.width = static_cast<int16_t>(width);
    rect.height = static_cast<int16_t>(height);
    // Runs last because FitPlate compares against the finished rect.width.
    FitPlate();
}

OrgBox OrgLabel::GetBoxRect() const
{
    const OrgRect16 r = GetRect();
    OrgBox box{r.x, r.y, r.width, r.height};
    // Padding grows the box on all four sides; rect 10, 10, 50, 20 with padding 3 gives 7, 7, 56,
    // 26.
    if (padWidth > 0) {
        box.x -= padWidth;
        box.y -= padWidth;
        box.width += 2 * padWidth;
        box.height += 2 * padWidth;
    }
    if (graved) {
        box.width += 1;
        box.height += 1;
    }
    return box;
}

bool OrgLabel::Paint(int x, int y, OrgCanvas* canvas)
{
    // Without a canvas, Paint is the hit test; with one it draws, or skips an invisible label, and
    // returns false.
    if (canvas == nullptr)
        return HitTest(x, y);
    if (!IsVisible())
        return false;
    const OrgRect16 r = GetRect();
    const OrgBox area{r.x, r.y, r.width, r.height};

    // Draws back to front: box, then picture at the rectangle's corner, then caption. A null
    // colour leaves out the frame or the fill, and only the rectangle, not the padded box, is
    // presented.
    canvas->DrawBox(GetBoxRect(), frameWidth > 0 ? &frameColour : nullptr, frameWidth,
                    fillBackground ? &backgroundColour : nullptr);
    canvas->DrawPicture(bitmap, r.x, r.y);
    canvas->DrawCaption(*this, caption, area);
    canvas->Present(area);
    return false;
}

bool OrgLabel::MoveToPixel(int x, int y)
{
    // Labels move whatever their flags say; the panel gates dragging.
    int startX = 0;
    int startY = 0;
    GetDragStart(startX, startY);
    // Saved position plus drag offset: saved column 100, drag start x 40 and pointer x 55 give
    // column 115.
    const OrgCell cell = PixelToCell(savedColumn + x - startX, savedRow + y - startY);
    if (cell.row <= 0 && cell.column <= 0)
        return false;
    // False when nothing moved; true only after a real move and a rebuilt rectangle.
    if (cell.row == row && cell.column == column)
        return false;
    SetPosition(cell.row, cell.column);
    UpdateRect();
    return true;
}

void OrgLabel::FitPlate()
{
    // Only a built-in picture in use, not a picture file of the label's own.
    if (!bitmap.IsOk() || imageWidth != 0 || imageNum < 1 || imageNum > BuiltInPictureCount ||
        theOrganModel == nullptr)
        return;
    const OrgImage& plate = theOrganModel->PlateImages[imageNum - 1];
    if (!plate.IsOk())
        return;
    // The caption stands in the middle of the label and the plate at its
    // left edge: where the caption would run off the plate's end, the plate
    // takes the label's width.
    const bool fits = (rect.width + MeasureCaption().width) / 2 + PlateMargin <= plate.GetWidth();
    // When the caption does not fit, the wider of plate and label wins, so the plate is never
    // narrowed.
    const int width = fits ? plate.GetWidth() : std::max<int>(plate.GetWidth(), rect.width);
    if (width == bitmap.GetWidth() && plate.GetHeight() == bitmap.GetHeight())
        return;
    // The plate is used as it is at its own width; otherwise it is stretched horizontally only and
    // keeps its height.
    bitmap = width == plate.GetWidth()
                 ? plate
                 : GetImageCodec().Rescale(plate, width, plate.GetHeight());
}

void OrgLabel::SetGeometry(int x, int y, int width, int height)
{
    fixedWidth = ToInt16(width);
    fixedHeight = ToInt16(height);
    // SetPosition takes the row first, so y comes before x.
    SetPosition(y, x);
    UpdateRect();
    // A picture that cannot be read keeps the built-in one; the geometry
    // stands either way.
    LoadImage(imageFile, true);
}

wxString OrgLabel::LoadImage(const wxString& fileName, bool fitToSize)
{
    wxString result;
    if (!fileName.empty()) {
        wxFileName path(fileName);
        const wxString base =
            theOrganModel != nullptr ? theOrganModel->DispositionFile.GetPath() : wxString();
        // A relative name is resolved against the disposition file's folder, or against the
        // working folder when there is no organ.
        path.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_TILDE | wxPATH_NORM_ABSOLUTE, base);
        const wxString full = path.GetFullPath();
        // The codec reads only plain files and reports nothing itself.
        OrgImage image = GetImageCodec().LoadFile(full);
        if (image.IsOk()) {
            imageWidth = ToInt16(image.GetWidth());
            imageHeight = ToInt16(image.GetHeight());
            if (fitToSize) {
                ScaleImageToFit(image, -fixedWidth, -fixedHeight);
            } else {
                // Without fitting, the label takes the picture's own size.
                fixedWidth = imageWidth;
                fixedHeight = imageHeight;
            }
            bitmap = std::move(image);
            return wxString();
        }
        // The message names the file as given, not the resolved path.
        result = _("Can not load image file") + "\n" + fileName;
    }
    // With no file or a failed load, the built-in plate is used; when imageNum is out of range or
    // there is no organ, the bitmap is empty.
    if (imageNum >= 1 && imageNum <= BuiltInPictureCount && theOrganModel != nullptr)
        bitmap = theOrganModel->PlateImages[imageNum - 1];
    else
        bitmap = OrgImage();
    if (fitToSize)
        FitPlate();
    if (!fitToSize) {
        fixedWidth = DefaultWidth;
        fixedHeight = DefaultHeight;
    }
    // Zero marks that no picture file of the label's own is in use, which FitPlate checks.
    imageWidth = 0;
    imageHeight = 0;
    return result;
}

void OrgLabel::ReadDefinition(OrgIniValues& values, const wxString& section)
{
    // Without an organ the reader still reads layout 0.
    const int layouts = std::max(1, OrganLayoutCount());
    SetLayoutCount(layouts);
    const int width = ConsoleWidth();
    const int height = ConsoleHeight();
    // Each layout's position is read within 0 and the console size.
    for (int i = 0; i < layouts; ++i) {
        layoutColumns[i] =
            ToInt16(values.ReadInteger(section, DispLayoutKey(DK_DispXpos, i), 0, width, false));
        layoutRows[i] =
            ToInt16(values.ReadInteger(section, DispLayoutKey(DK_DispYpos, i), 0, height, false));
    }
    for (int i = 0; i < layouts; ++i) {
        // A position of 0 becomes 1, the same floor PixelToCell keeps.
        if (layoutColumns[i] == 0)
            layoutColumns[i] = 1;
        if (layoutRows[i] == 0)
            layoutRows[i] = 1;
    }
    const int current = CurrentLayoutIndex();
    // A current index of -1, or one past the arrays, gives row and column 1.
    row = Entry(layoutRows, current, 1);
    column = Entry(layoutColumns, current, 1);

    // Read in -1..13; -1 becomes 1, while 0 stays and means no plate to FitPlate and LoadImage.
    imageNum = ToInt16(values.ReadInteger(section, DispKey(DK_DispImageNum), -1, 13, false));
    if (imageNum < 0)
        imageNum = 1;
    backgroundColour = values.ReadColour(section, DispKey(DK_BgColor), false, OrgColour());
    frameColour = values.ReadColour(section, DispKey(DK_FrColor), false, OrgColour());
    fillBackground = values.ReadBoolean(section, DispKey(DK_FillBg), false);
    frameWidth = ToInt16(values.ReadInteger(section, DispKey(DK_FrW), 0, 9, false));
    padWidth = ToInt16(values.ReadInteger(section, DispKey(DK_PadW), 0, 20, false));
    imageFile = values.ReadString(section, DispKey(DK_Fname), FileNameLength, false);
    fixedWidth = ToInt16(values.ReadInteger(section, DispKey(DK_W), 0, width, false));
    fixedHeight = ToInt16(values.ReadInteger(section, DispKey(DK_H), 0, height, false));
    // So a label read from a definition always has a fixed size.
    if (fixedWidth == 0)
        fixedWidth =
            ToInt16(DefaultWidth * values.ReadInteger(section, DispKey(DK_FX), 1, 4, false));
    if (fixedHeight == 0)
        fixedHeight =
            ToInt16(DefaultHeight * values.ReadInteger(section, DispKey(DK_FY), 1, 4, false));

    OrgDispControl::ReadDefinition(values, section);
    // The long form shows a label whose section does not say otherwise.
    if (DispKeyMode == 0) {
        const wxString shown =
            values.ReadString(section, DispKey(DK_Displayed), DisplayedTextLength, false);
        if (shown.empty())
            displayed = true;
    }

    // Fitting keeps the size just read; a picture that fails is reported, and the read goes on.
    const wxString error = LoadImage(imageFile, true);
    if (!error.empty())
        values.ReportError(error);
}

void OrgLabel::WriteDefinition(OrgIniValues& writer, const wxString& section)
{
    const int current = CurrentLayoutIndex();
    // The live position goes into the current layout's slot before writing, so that the slot
    // written for it is up to date.
    if (current >= 0 && static_cast<size_t>(current) < layoutRows.size())
        layoutRows[current] = row;
    if (current >= 0 && static_cast<size_t>(current) < layoutColumns.size())
        layoutColumns[current] = column;
    // Layout 0 is written under plain keys and the layouts from 1 under layout keys; a short array
    // falls back to the live row or column.
    writer.WriteInteger(section, DispKey(DK_DispXpos), Entry(layoutColumns, 0, column),
                        NoIntegerDefault);
    writer.WriteInteger(section, DispKey(DK_DispYpos), Entry(layoutRows, 0, row), NoIntegerDefault);
    const int layouts = OrganLayoutCount();
    for (int i = 1; i < layouts; ++i) {
        writer.WriteInteger(section, DispLayoutKey(DK_DispXpos, i), Entry(layoutColumns, i, column),
                            NoIntegerDefault);
        writer.WriteInteger(section, DispLayoutKey(DK_DispYpos, i), Entry(layoutRows, i, row),
                            NoIntegerDefault);
    }
    // Default 1, matching the reader turning -1 into 1.
    writer.WriteInteger(section, DispKey(DK_DispImageNum), imageNum, 1);
    writer.WriteColour(section, DispKey(DK_BgColor), backgroundColour);
    writer.WriteColour(section, DispKey(DK_FrColor), frameColour);
    writer.WriteBoolean(section, DispKey(DK_FillBg), fillBackground, false);
    writer.WriteInteger(section, DispKey(DK_FrW), frameWidth, 0);
    writer.WriteInteger(section, DispKey(DK_PadW), padWidth, 0);
    writer.WriteInteger(section, DispKey(DK_W), fixedWidth, 0);
    writer.WriteInteger(section, DispKey(DK_H), fixedHeight, 0);
    writer.WriteString(section, DispKey(DK_Fname), imageFile, wxString());
    OrgDispControl::WriteDefinition(writer, section);
    // The common writer leaves a false `Displayed` out, which the long-form
    // reader would take as displayed: write it whatever its value.
    const bool shown = displayedPerLayout.empty() ? displayed : bool(displayedPerLayout[0]);
    writer.WriteBoolean(section, DispKey(DK_Displayed), shown, !shown);
}
