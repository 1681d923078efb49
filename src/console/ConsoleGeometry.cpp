/*
 * Lays out the console from the organ's display settings in one top-to-bottom pass. It sizes the
 * jambs first, then walks a running y upward from the bottom through the pedal, the enclosure band
 * and each manual with its piston row, writing each manual's rectangle and tops on the way. The
 * extra rows and the trim are taken above the manuals. The jambs are then placed beside the
 * centre, and with no centre panel everything is moved onto the jambs. KeyboardWidth gives each
 * keyboard's drawn width, which sets the manual rectangles and the centre width.
 */
#include "console/ConsoleGeometry.h"

#include "files/OrgFile.h"

#include <algorithm>

namespace {

constexpr int WideCell = 39;     // half of a 78-pixel drawstop cell: jambs count pairs of halves
constexpr int SmallCell = 25;
constexpr int CellHeight = 69;
constexpr int PistonRow = 40;
constexpr int ButtonPitch = 44;
constexpr int EnclosurePitch = 52;
constexpr int EnclosureBand = 87;
constexpr int Trim = 8;
constexpr int PedalHeight = 40;
constexpr int ManualHeight = 32;

// The layout values are stored as 16-bit numbers; this is a plain narrowing cast.
int16_t S16(int v)
{
    return static_cast<int16_t>(v);
}

// Pitch class 0 is C, so this matches C, D, E, F, G, A and B.
bool IsNatural(int pitchClass)
{
    switch (pitchClass) {
    case 0:
    case 2:
    case 4:
    case 5:
    case 7:
    case 9:
    case 11:
        return true;
    default:
        return false;
    }
}

} // namespace

int KeyboardWidth(bool pedal, int firstNote, int keys, int shortOctave)
{
    int k0 = 0;
    // The double modulo keeps the pitch class in 0..11 for negative notes: a first note of -1
    // gives 11.
    int pc = ((firstNote % 12) + 12) % 12;
    // With a short octave, the walk starts at key 4 as an E. For a 61-key manual from 36, the
    // normal width is 36 naturals * 12 + 1 = 433; without the first C and D it is 34 * 12 + 1 =
    // 409.
    if (firstNote == 36 && shortOctave != 0 && keys > 4) {
        k0 = 4;
        pc = 4;
    }
    int w = 1;
    for (int k = k0; k < keys; ++k) {
        if (pedal)
            w += (k != 0 && (pc == 0 || pc == 5)) ? 14 : 7;
        else if (IsNatural(pc))
            w += 12;
        pc = (pc + 1) % 12;
    }
    return w;
}

ConsoleGeometry ComputeConsoleGeometry(OrgFile& organ, const ConsoleViewOptions& options,
                                       int16_t bandTop[7])
{
    ConsoleGeometry g;
    const int W = organ.DispScreenSizeHoriz;
    const int H = organ.DispScreenSizeVert;
    const int cols = organ.DispDrawstopCols;
    const int rows = organ.DispDrawstopRows;
    const int xRows = organ.DispExtraDrawstopRows;
    const int xCols = organ.DispExtraDrawstopCols;
    const int bCols = organ.DispButtonCols;
    const int bxRows = organ.DispExtraButtonRows;
    const int first = organ.FirstManual;
    // Clamping the last manual to 0..6 keeps every bandTop[i] write inside its seven entries.
    const int last = std::clamp<int>(organ.LastManual, 0, 6);
    const bool sm = options.manualsShown;
    const bool se = options.enclosurePedalsShown;
    // Without pistons, every piston-row step below moves y by 0.
    const int P = organ.NoIMB ? 0 : PistonRow;

    // 1, 2: the jambs.
    int j0 = cols * (organ.DrawSmallDS ? SmallCell : WideCell);
    // Paired columns widen the jamb: 10 wide columns give 390 + 2 * 18 - 8 = 418.
    if (organ.DispPairDrawstopCols)
        j0 += (cols / 4) * 18 - 8;
    int jambWidth = j0;
    // For 3 rows without the offset, the height is 4 * 69 - 35 = 241 and the top is (H - 241) / 2.
    // With the offset it is 276 high, and the top is 35 higher.
    int jambHeight = (rows + 1) * CellHeight - (organ.DispDrawstopColsOffset ? 0 : 35);
    int jambTop = (H - jambHeight - (organ.DispDrawstopColsOffset ? 35 : 0)) / 2;
    // 3: without a centre the piston and extra rows go under the jambs.
    if (organ.NoCPanel) {
        // The first term holds one piston row per manual, plus the pedal's extra row when the
        // pedal is included. The second holds the extra rows. The jambs move up by half of the
        // taller stack.
        const int a = organ.NoIMB
                          ? 0
                          : (last + 1 - first + ((first == 0 && organ.DispExtraPedalButtonRow) ? 1 : 0)) *
                                PistonRow;
        const int b = (organ.NoIMB ? 0 : xRows * CellHeight) + bxRows * PistonRow;
        jambTop -= std::max(a, b) / 2;
    }
    // 4, 5: the centre's own rows and the enclosure row.
    const int extraStopsWidth = xCols * (organ.DrawSmallDS ? 2 * SmallCell : 2 * WideCell);
    const int buttonsWidth = bCols * ButtonPitch;
    int extraStopsX = (W - extraStopsWidth) / 2;
    int buttonsX = (W - buttonsWidth) / 2;
    int centreWidth = std::max(extraStopsWidth, buttonsWidth);
    if (organ.NoCPanel)
        jambWidth = std::max(jambWidth, centreWidth);
    const int enclosuresWidth = organ.NumberOfEnclosures * EnclosurePitch;
    centreWidth = std::max(centreWidth, enclosuresWidth);

    const auto visible = [&](int i) { return organ.Manuals[i].IsVisible(); };

    // 6 .. 8: the running y starts at the bottom of the keyboard stack.
    int y;
    if (!organ.DispManualsVCentered) {
        // Not centred: the keyboards start just above a piston row at the bottom of the screen.
        y = H - P;
    } else {
        int t = (se ? EnclosureBand + P : P) + (organ.DispExtraPedalButtonRow ? P : 0) +
                (sm ? (organ.DispTrimAboveManuals ? Trim : 0) + (organ.DispTrimBelowManuals ? Trim : 0)
                    : 0);
        for (int i = 0; i <= last; ++i) {
            const bool pedal = i == 0;
            // A hidden keyboard still takes a thin strip: 20 for the pedal, 16 for a manual.
            t += visible(i) ? (pedal ? PedalHeight : ManualHeight) : (pedal ? 20 : 16);
        }
        t += P + xRows * CellHeight + bxRows * PistonRow + (organ.DispTrimAboveExtraRows ? Trim : 0);
        // The stack of height t is centred: for H = 600 and t = 300, y = 450, so the stack spans
        // 150..450.
        y = (t + H) / 2;
    }
    // Either way the enclosure band is taken once: here when it is hidden, and in the pedal step
    // when it is shown.
    if (!se)
        y -= EnclosureBand;
    // Hidden keyboards from the first one up move the start up by their strip height before the
    // walk.
    for (int i = first; i <= last; ++i)
        if (!visible(i))
            y -= i == 0 ? 20 : 16;

    int enclosuresY = 0;
    // 9: each keyboard band from the pedal up.
    for (int i = 0; i <= last; ++i) {
        OrgManual& m = organ.Manuals[i];
        const bool shown = visible(i);
        int rectY = y;
        int height;
        // This is a provisional value; each branch below overwrites it where the piston row
        // actually lies.
        m.pistonsTop = S16(y);
        if (i == 0) {
            height = PedalHeight;
            bandTop[i] = S16(y);
            m.keysTop = S16(y);
            y -= shown ? PedalHeight : 20;
            if (organ.DispExtraPedalButtonRow)
                y -= P;
            m.pistonsTop = S16(y);
            if (se)
                y -= EnclosureBand;
            // The enclosures are drawn 12 pixels into the band above the pedal's piston row.
            enclosuresY = y + 12;
        } else {
            // When the buttons sit below the keys, the manual's piston row is taken before its
            // keys.
            if (!organ.DispButtonsAboveManuals) {
                y -= P;
                m.pistonsTop = S16(y);
            }
            height = ManualHeight;
            // The trim below the manuals belongs to manual 1's band, which grows from 32 to 40.
            if (i == 1 && sm && organ.DispTrimBelowManuals) {
                height = ManualHeight + Trim;
                y -= Trim;
            }
            if (shown)
                y -= ManualHeight;
            m.keysTop = S16(y);
            if (i == last && sm && organ.DispTrimAboveManuals) {
                height += Trim;
                y -= Trim;
            }
            // The band top includes the trim above the top manual, but not the piston row when
            // that row sits above the keys.
            bandTop[i] = S16(y);
            if (organ.DispButtonsAboveManuals) {
                y -= P;
                m.pistonsTop = S16(y);
            }
            // The pedal's rectangle starts at its key top; a manual's starts at the top of its
            // band, including pistons placed above it.
            rectY = y;
        }
        const int w = KeyboardWidth(i == 0, m.firstMidiNote, m.accessibleKeyCount, options.shortOctave);
        m.rectTop = S16(rectY);
        m.rect.y = S16(rectY);
        // The rectangle is centred, 16 pixels wider than the keys: w = 433 on W = 1024 gives x =
        // 295 and width 449.
        m.rect.x = S16((W - w) / 2);
        m.rect.width = S16(w + 16);
        m.rect.height = S16(height);
        // Only shown keyboards widen the centre.
        if (shown)
            centreWidth = std::max(centreWidth, w + 16);
    }
    // 10, 11: spare width goes a third to the centre.
    int manualsTop = y;
    if (centreWidth + 2 * jambWidth < W)
        centreWidth += (W - centreWidth - 2 * jambWidth) / 3;

    // 12: the extra rows above the manuals.
    int buttonRowsHeight = 0;
    int buttonRowsTop = 0;
    int extraStopRowsHeight = 0;
    int extraStopRowsTop = 0;
    const auto takeButtonRows = [&] {
        buttonRowsHeight = bxRows * PistonRow;
        y -= buttonRowsHeight;
        buttonRowsTop = y;
    };
    const auto takeDrawstopRows = [&] {
        extraStopRowsHeight = xRows * CellHeight;
        y -= extraStopRowsHeight;
        extraStopRowsTop = y;
    };
    // Both rows are taken upward, so the one taken first lies lower on screen.
    if (organ.DispExtraDrawstopRowsAboveExtraButtonRows) {
        takeButtonRows();
        takeDrawstopRows();
    } else {
        takeDrawstopRows();
        takeButtonRows();
    }
    int centreTop = y;
    if (organ.DispTrimAboveExtraRows)
        y -= Trim;
    // The trim sits above the centre's extra rows; trimTop is its top edge.
    const int trimTop = y;

    // 13: no centre part.
    if (organ.NoCPanel) {
        centreWidth = 0;
        jambTop = 0;
        // With no centre panel, everything below hangs from j1, 34 pixels above the jamb's bottom.
        const int j1 = jambHeight - 34;
        jambHeight = j1;
        extraStopsX = (jambWidth - extraStopsWidth) / 2;
        buttonsX = (jambWidth - buttonsWidth) / 2;
        centreTop = j1;
        if (!organ.NoIMB) {
            buttonRowsTop = j1 + (organ.DispExtraDrawstopRowsAboveExtraButtonRows ? xRows * CellHeight : 0);
            extraStopRowsTop =
                j1 + (organ.DispExtraDrawstopRowsAboveExtraButtonRows ? 0 : buttonRowsHeight);
        } else {
            buttonRowsTop = j1;
            extraStopRowsTop = j1;
        }
        for (int k = last; k >= 0; --k)
            organ.Manuals[k].pistonsTop = S16(j1 + (last - k) * P);
        manualsTop = j1 + (last + 1) * P;
    }

    // 14 .. 16: the jambs beside the centre.
    const int centreX = (W - centreWidth) / 2;
    int leftJambX;
    int rightJambX;
    if (organ.NoCPanel && organ.DrawSmallDS) {
        // Small jambs without a centre meet at the middle of the screen.
        rightJambX = W / 2;
        leftJambX = W / 2 - j0;
    } else {
        // The left jamb is centred in the left margin: for W = 1024 and centreWidth = 507, centreX
        // = 258. With j0 = 200 the left jamb is at 29 and the right one at 794.
        leftJambX = (centreX - j0) / 2;
        rightJambX = leftJambX + centreWidth + centreX;
    }
    if (organ.DispPairDrawstopCols) {
        leftJambX += 5;
        rightJambX += 5;
    }

    g.JambWidth = S16(jambWidth);
    g.JambHeight = S16(jambHeight);
    g.JambTop = S16(jambTop);
    g.LeftJambX = S16(leftJambX);
    g.RightJambX = S16(rightJambX);
    g.ExtraStopsWidth = S16(extraStopsWidth);
    g.ExtraStopRowsHeight = S16(extraStopRowsHeight);
    g.ExtraStopsX = S16(extraStopsX);
    g.CentreTop = S16(centreTop);
    g.ManualsTop = S16(manualsTop);
    g.ButtonRowsTop = S16(buttonRowsTop);
    g.ExtraStopRowsTop = S16(extraStopRowsTop);
    g.CentreX = S16(centreX);
    g.TrimTop = S16(trimTop);
    g.CentreWidth = S16(centreWidth);
    g.ButtonsX = S16(buttonsX);
    g.ButtonsWidth = S16(buttonsWidth);
    g.ButtonRowsHeight = S16(buttonRowsHeight);
    g.EnclosuresWidth = S16(enclosuresWidth);
    g.EnclosuresY = S16(enclosuresY);
    return g;
}
