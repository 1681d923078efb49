// The compact console of the real frame with the demo organ (View › Compact):
// every drawstop's caption stays on its small knob, wrapped at a blank where
// a line is too wide and in a smaller size where a word alone is, checked in
// the pixels the console shows.
#include "app/DemoFrameFixture.h"

#include "console/OrgFontPainter.h"
#include "console/PelmorPanel.h"
#include "files/OrgFile.h"
#include "foundation/OrgCommandIds.h"
#include "model/OrgDrawstop.h"
#include "support/EventPump.h"

#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/image.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

class CompactCaptionsGui : public DemoFrameTest {
protected:
    // The part of the drawstop's cell that its face covers: the bounding box
    // of the face picture's visible pixels, where Paint puts the picture.
    static wxRect Knob(const OrgDrawstop& drawstop)
    {
        const int face = (drawstop.invertedDisplay ? 1 : 0) ^ (drawstop.IsOn() ? 1 : 0);
        const OrgImage& picture = theOrgan->AuxDrawstopImages[face];
        const uint8_t* alpha = picture.GetAlpha();
        wxRect box;
        for (int y = 0; y < picture.GetHeight(); ++y)
            for (int x = 0; x < picture.GetWidth(); ++x)
                if (alpha == nullptr || alpha[y * picture.GetWidth() + x] != 0)
                    box.Union(wxRect(x, y, 1, 1));
        const OrgRect16 r = drawstop.GetRect();
        if (!box.IsEmpty())
            box.Offset(r.x, r.y);
        return box;
    }
    static bool Differs(const wxImage& a, const wxImage& b, int x, int y)
    {
        return a.GetRed(x, y) != b.GetRed(x, y) || a.GetGreen(x, y) != b.GetGreen(x, y) ||
               a.GetBlue(x, y) != b.GetBlue(x, y);
    }
};

TEST_F(CompactCaptionsGui, EveryDrawstopCaptionStaysOnItsKnob)
{
    PELMORA_REQUIRE_GUI();
    ASSERT_TRUE(loaded);
    frame->ProcessCommand(OrgCmd::ViewCompact);
    PelmorPanel* panel = GetMainPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->ViewMode, 2);
    ASSERT_TRUE(PumpUntilRepainted(*panel, 5000));

    std::vector<const OrgDrawstop*> drawstops;
    std::vector<wxRect> taken; // knobs and buttons: where a control may draw
    for (const OrgDispControl* control : panel->Controls) {
        if (!control->IsVisible())
            continue;
        const auto* drawstop = dynamic_cast<const OrgDrawstop*>(control);
        if (drawstop != nullptr) {
            drawstops.push_back(drawstop);
            taken.push_back(Knob(*drawstop));
        } else {
            const OrgRect16 r = control->GetRect();
            taken.push_back(wxRect(r.x, r.y, r.width, r.height));
        }
    }
    ASSERT_GE(drawstops.size(), 12u);

    // The demo's captions that ran past their knobs or broke at one width and
    // not another: wrapped at their blank now, or whole in a smaller size.
    const std::map<std::string, wxString> wrapped = {
        {"Principal 8'", "Principal\n8'"}, {"Gedackt 8'", "Gedackt\n8'"},
        {"Mixture III", "Mixture\nIII"},   {"Tremulant", "Tremulant"},
        {"Flute 4'", "Flute 4'"},
    };
    std::set<std::string> named;

    const wxImage shown = panel->ConsoleBitmap.ConvertToImage();
    const wxImage background = panel->BackgroundBitmap.ConvertToImage();
    ASSERT_EQ(shown.GetSize(), background.GetSize());
    wxBitmap scratch(8, 8);
    wxMemoryDC dc(scratch);
    for (const OrgDrawstop* drawstop : drawstops) {
        const std::string name = drawstop->GetPlainName().utf8_string();
        SCOPED_TRACE(name + " [" + drawstop->caption.utf8_string() + "]");
        if (const auto it = wrapped.find(name); it != wrapped.end()) {
            EXPECT_EQ(drawstop->caption, it->second);
            named.insert(name);
        }
        // Every line in the caption's own size fits the knob, or the caption
        // is one word that the painter draws smaller.
        const wxRect knob = Knob(*drawstop);
        ASSERT_FALSE(knob.IsEmpty());
        dc.SetFont(OrgFontPainter::CreateWxFont(*drawstop));
        const wxSize text = OrgFontPainter::MeasureText(*drawstop, drawstop->caption, dc);
        if (drawstop->caption.Contains(" ") || drawstop->caption.Contains("\n"))
            EXPECT_LE(text.x, knob.width - 2);
        // The pixels: around the cell, nothing differs from the console's
        // background except on a knob or a button.
        const OrgRect16 r = drawstop->GetRect();
        const wxRect around =
            wxRect(r.x - 20, r.y, r.width + 40, r.height).Intersect(wxRect(shown.GetSize()));
        int outside = 0;
        int onKnob = 0;
        for (int y = around.y; y < around.GetBottom(); ++y)
            for (int x = around.x; x < around.GetRight(); ++x) {
                if (!Differs(shown, background, x, y))
                    continue;
                onKnob += knob.Contains(x, y);
                bool covered = false;
                for (const wxRect& other : taken)
                    covered = covered || other.Contains(x, y);
                outside += !covered;
            }
        EXPECT_EQ(outside, 0) << "caption pixels off the knobs";
        EXPECT_GT(onKnob, 0);
    }
    dc.SelectObject(wxNullBitmap);
    EXPECT_EQ(named.size(), wrapped.size());
}

} // namespace
