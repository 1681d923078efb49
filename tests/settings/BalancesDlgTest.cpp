// "Balance setup": the panpot scale, the ten arrangements and their
// recognition, and the real dialog from the real frame's "&Balances...":
// live group panpots and styles, Cancel restoring, OK keeping and saving, the
// edges stored on any close, also without an organ.
#include "app/DemoFrameFixture.h"

#include "app/FrameMenuCommand.h"
#include "console/FrameDialogs.h"
#include "files/OrgFile.h"
#include "foundation/MidiCriticalSection.h"
#include "foundation/OrgCommandIds.h"
#include "model/OrgStop.h"
#include "model/OrgWindchest.h"
#include "settings/BalancesDlg.h"
#include "sound/RenderBlock.h"
#include "sound/RenderTestSupport.h"
#include "support/EventPump.h"
#include "support/DisplayInput.h"
#include "support/FakeClock.h"
#include "support/GLibLogCapture.h"
#include "support/ModalSteps.h"
#include "support/ScreenGrab.h"
#include "support/TestGui.h"

#include <gtest/gtest.h>

#include <wx/bmpcbox.h>
#include <wx/bookctrl.h>
#include <wx/dir.h>
#include <wx/ffile.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/uiaction.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

namespace {

using Pans = std::vector<int16_t>;

int SpinValueOf(wxWindow* dialog, int id)
{
    auto* spin = dynamic_cast<wxSpinCtrl*>(dialog->FindWindow(id));
    return spin != nullptr ? spin->GetValue() : -1;
}

Pans Arranged(int n, int style, int left = 25, int right = 103)
{
    Pans p(n, 7);
    BalancesDlg::Arrange(p, style, left, right);
    return p;
}

TEST(BalanceMath, PercentConversions)
{
    const std::pair<int, int> toPercent[] = {{0, 0},   {1, 1},    {25, 20},
                                             {64, 50}, {103, 81}, {127, 100}};
    for (auto [model, percent] : toPercent)
        EXPECT_EQ(BalancesDlg::ToPercent(model), percent) << model;
    const std::pair<int, int> fromPercent[] = {{0, 0}, {20, 25}, {50, 64}, {81, 103}, {100, 127}};
    for (auto [percent, model] : fromPercent)
        EXPECT_EQ(BalancesDlg::FromPercent(percent), model) << percent;
}

TEST(BalanceMath, ArrangementsBetweenTheEdges)
{
    const struct {
        int n, style;
        Pans expected;
    } cases[] = {
        {3, BalanceMiddle, {64, 64, 64}},
        {3, BalanceHalfLeft, {44, 44, 44}},
        {3, BalanceHalfRight, {83, 83, 83}},
        {3, BalanceFullLeft, {25, 25, 25}},
        {3, BalanceFullRight, {103, 103, 103}},
        {6, BalanceTower, {25, 103, 25, 103, 25, 103}},
        {6, BalanceDivergent, {64, 64, 51, 77, 38, 90}},
        {6, BalanceConvergent, {25, 90, 38, 77, 51, 64}},
        {6, BalanceLinear, {25, 38, 51, 64, 77, 90}},
        {6, BalanceInverse, {103, 90, 77, 64, 51, 38}},
        {1, BalanceLinear, {25}},
        {1, BalanceInverse, {103}},
        {1, BalanceDivergent, {64}},
        {1, BalanceConvergent, {64}},
        {1, BalanceTower, {25}},
        // "custom" and an unknown style change nothing.
        {2, BalanceCustom, {7, 7}},
        {2, 11, {7, 7}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Arranged(c.n, c.style), c.expected) << c.n << " pipes, style " << c.style;
    Pans none;
    BalancesDlg::Arrange(none, BalanceMiddle, 25, 103);
    EXPECT_TRUE(none.empty());
}

TEST(BalanceMath, ArrangedStopsReadBackAsTheirBands)
{
    // Styles 1..10 with edges 25 and 103, as recognised afterwards.
    const struct {
        int n;
        int read[10];
    } cases[] = {
        {1, {1, 2, 3, 2, 5, 2, 5, 1, 1, 2}},   {2, {1, 2, 3, 2, 5, 6, 7, 1, 6, 10}},
        {3, {1, 2, 3, 2, 5, 6, 7, 8, 9, 10}},  {6, {1, 2, 3, 2, 5, 6, 7, 8, 9, 10}},
        {61, {1, 2, 3, 2, 5, 6, 7, 8, 9, 10}},
    };
    for (const auto& c : cases)
        for (int style = 1; style <= 10; ++style)
            EXPECT_EQ(BalancesDlg::Classify(Arranged(c.n, style)), c.read[style - 1])
                << c.n << " pipes, style " << style;
    EXPECT_EQ(BalancesDlg::Classify({}), BalanceFullLeft);
    EXPECT_EQ(BalancesDlg::Classify({10, 120, 64, 3}), BalanceCustom);
}

// A voice starting copies its pipe's panpot under the MIDI lock (as every
// caller of the pipe start holds it) while the GUI thread arranges the stop:
// each start sees a whole arrangement, never a half-written one. Runs in the
// ThreadSanitizer pass with the other suites named ...Threads.
TEST(BalanceStyleThreads, PipeStartsSeeWholeArrangementsWhileAStyleIsApplied)
{
    OrgStop stop;
    stop.NumberOfLogicalPipes = 61;
    stop.PipePanpot.assign(61, 25);
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::thread keys([&] {
        while (!done.load()) {
            MidiLock lock;
            // "full left" and "full right" fill the stop with one value.
            const int16_t first = stop.PipePanpot.front();
            for (int16_t pan : stop.PipePanpot)
                if (pan != first)
                    torn.fetch_add(1);
        }
    });
    for (int round = 0; round < 400; ++round)
        BalancesDlg::ApplyStyleToStop(stop, round % 2 == 0 ? BalanceFullRight : BalanceFullLeft);
    done = true;
    keys.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(stop.PipePanpot, Pans(61, stop.PipePanpot.front()));
}

class BalancesGui : public DemoFrameTest {
protected:
    // "&Balances..." through the frame's menu command, `edit` on the open
    // dialog, then `answer`.
    int Run(const std::function<void(BalancesDlg*)>& edit, int answer)
    {
        QueueModalSteps({[edit] {
                             auto* dialog = dynamic_cast<BalancesDlg*>(OpenModalDialog());
                             ASSERT_NE(dialog, nullptr);
                             edit(dialog);
                         },
                         [answer] { SendButton(OpenModalDialog(), answer); }});
        return RunFrameCommand(frame, OrgCmd::Balances);
    }

    static void Slide(wxWindow* dialog, int id, int value)
    {
        auto* slider = dynamic_cast<wxSlider*>(dialog->FindWindow(id));
        ASSERT_NE(slider, nullptr) << id;
        slider->SetValue(value);
        wxCommandEvent event(wxEVT_SLIDER, id);
        event.SetInt(value);
        event.SetEventObject(slider);
        slider->GetEventHandler()->ProcessEvent(event);
    }
    static void ChooseStyle(wxWindow* dialog, int group, int style)
    {
        auto* box =
            dynamic_cast<wxBitmapComboBox*>(dialog->FindWindow(BalancesDlg::IdStyle + group));
        ASSERT_NE(box, nullptr) << group;
        box->SetSelection(style);
        wxCommandEvent event(wxEVT_COMBOBOX, box->GetId());
        event.SetInt(style);
        event.SetEventObject(box);
        box->GetEventHandler()->ProcessEvent(event);
    }
    static int SpinValue(wxWindow* dialog, int id)
    {
        auto* spin = dynamic_cast<wxSpinCtrl*>(dialog->FindWindow(id));
        return spin != nullptr ? spin->GetValue() : -1;
    }
    // Every pipe panpot of the stops on `group`.
    static std::vector<Pans> PipePans(int group)
    {
        std::vector<Pans> pans;
        for (int m = theOrgan->FirstManual; m <= theOrgan->LastManual; ++m)
            for (auto& stop : theOrgan->Manuals[m].stops)
                if (stop->WindchestGroup == group)
                    pans.push_back(stop->PipePanpot);
        return pans;
    }
    wxString UserFile() const
    {
        wxArrayString files;
        wxDir::GetAllFiles(userDir, &files, "*.user");
        wxString text;
        if (files.size() == 1)
            wxFFile(files[0]).ReadAll(&text);
        return text;
    }
};

TEST_F(BalancesGui, GroupPanpotsAndStylesAreLiveCancelRestoresOkKeepsAndSaves)
{
    ASSERT_TRUE(loaded);
    SaveWhatTheLoadAskedFor();
    ASSERT_GE(theOrgan->NumberOfWindchestGroups, 1);
    OrgWindchest& chest = *theOrgan->Windchests[1]; // group 1
    const int chestBefore = chest.Panpot;
    const std::vector<Pans> pipesBefore = PipePans(1);
    ASSERT_FALSE(pipesBefore.empty());

    int rows = 0;
    EXPECT_EQ(Run(
                  [&](BalancesDlg* d) {
                      EXPECT_EQ(d->GetTitle(), "Balance setup");
                      ASSERT_EQ(d->GetBookCtrl()->GetPageCount(), 2u);
                      EXPECT_EQ(d->GetBookCtrl()->GetPageText(0), "Balance");
                      EXPECT_EQ(d->GetBookCtrl()->GetPageText(1), "Settings");
                      for (int w = 1; w <= 12; ++w)
                          rows += d->FindWindow(BalancesDlg::IdGroupSpin + w) != nullptr;
                      EXPECT_EQ(SpinValue(d, BalancesDlg::IdGroupSpin + 1),
                                BalancesDlg::ToPercent(chestBefore));
                      auto* box =
                          dynamic_cast<wxBitmapComboBox*>(d->FindWindow(BalancesDlg::IdStyle + 1));
                      ASSERT_NE(box, nullptr);
                      EXPECT_EQ(box->GetCount(), 11u);
                      EXPECT_EQ(box->GetItemBitmap(4).GetSize(), wxSize(16, 12));
                      // The slider moves its spin and the panpot at once.
                      Slide(d, BalancesDlg::IdGroupSpin + 1 + BalancesDlg::SliderOffset, 100);
                      EXPECT_EQ(SpinValue(d, BalancesDlg::IdGroupSpin + 1), 100);
                      EXPECT_EQ(chest.Panpot, 127);
                      ChooseStyle(d, 1, BalanceTower);
                      for (const Pans& pans : PipePans(1))
                          for (size_t i = 0; i < pans.size(); ++i)
                              EXPECT_EQ(pans[i], i % 2 == 0 ? 25 : 103);
                  },
                  wxID_CANCEL),
              true);
    EXPECT_EQ(rows, std::min<int>(theOrgan->NumberOfWindchestGroups, 12));
    EXPECT_EQ(chest.Panpot, chestBefore);
    EXPECT_EQ(PipePans(1), pipesBefore);
    EXPECT_FALSE(frame->IsSaveTimerRunning());

    ScopedFakeClock time;
    Run(
        [&](BalancesDlg* d) {
            SendSpin(d, BalancesDlg::IdGroupSpin + 1, 50);
            ChooseStyle(d, 1, BalanceFullRight);
        },
        wxID_OK);
    EXPECT_EQ(chest.Panpot, 64);
    for (const Pans& pans : PipePans(1))
        EXPECT_EQ(pans, Pans(pans.size(), 103));
    EXPECT_TRUE(frame->IsSaveTimerRunning());
    time.clock.Advance(3000);
    frame->CheckSaveTimer();
    const wxString saved = UserFile();
    EXPECT_TRUE(saved.Contains("Pan1=103") || saved.Contains("PipePanpot001=103")) << saved;

    // The group now opens on the style it was given.
    Run(
        [](BalancesDlg* d) {
            auto* box = dynamic_cast<wxBitmapComboBox*>(d->FindWindow(BalancesDlg::IdStyle + 1));
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->GetSelection(), BalanceFullRight);
        },
        wxID_CANCEL);
}

// The style box of a group opens on the arrangement all its stops share, and
// on "custom" when they differ or one of them has none of the ten.
TEST_F(BalancesGui, AGroupOpensOnItsStopsCommonStyleOrOnCustom)
{
    ASSERT_TRUE(loaded);
    std::vector<OrgStop*> stops;
    for (int m = theOrgan->FirstManual; m <= theOrgan->LastManual; ++m)
        for (auto& stop : theOrgan->Manuals[m].stops)
            if (stop->WindchestGroup == 1 && !stop->PipePanpot.empty())
                stops.push_back(stop.get());
    ASSERT_GE(stops.size(), 2u) << "group 1 needs two stops with pipes";
    struct Case {
        const char* name;
        int first, others; // styles of the first stop and of the rest; 0 a hand-made spread
        int shown;
    };
    const Case cases[] = {
        {"all linear", BalanceLinear, BalanceLinear, BalanceLinear},
        {"all tower", BalanceTower, BalanceTower, BalanceTower},
        {"linear and full left", BalanceLinear, BalanceFullLeft, BalanceCustom},
        {"full right and inverse", BalanceFullRight, BalanceInverse, BalanceCustom},
        {"one stop by hand", 0, BalanceMiddle, BalanceCustom},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (size_t i = 0; i < stops.size(); ++i) {
            Pans& pans = stops[i]->PipePanpot;
            const int style = i == 0 ? c.first : c.others;
            if (style == 0)
                for (size_t k = 0; k < pans.size(); ++k)
                    pans[k] = static_cast<int16_t>(k % 3 == 0 ? 5 : k % 3 == 1 ? 120 : 70);
            else
                BalancesDlg::Arrange(pans, style, 25, 103);
        }
        int shown = -1;
        Run(
            [&](BalancesDlg* d) {
                auto* box =
                    dynamic_cast<wxBitmapComboBox*>(d->FindWindow(BalancesDlg::IdStyle + 1));
                ASSERT_NE(box, nullptr);
                shown = box->GetSelection();
            },
            wxID_CANCEL);
        EXPECT_EQ(shown, c.shown);
    }
}

// One held pipe on windchest group 1 through the block renderer: moving the
// group's slider shifts what is heard to the right; after Cancel the balance
// is the opening one again.
TEST(BalancesHeardGui, AGroupSliderMovesThePipeAndCancelPutsItBack)
{
    PELMORA_REQUIRE_GUI();
    render_test::Organ o(2);
    o.organ.NumberOfWindchestGroups = 1;
    PipeSamplePtr block = render_test::MakeBlock(1);
    o.Play(*block, 1);
    // Right over left, in a block rendered now.
    auto balance = [&o] {
        std::vector<float> out(2 * 2048);
        RenderBlock(out.data(), 2048, o.sound->ports[0]);
        double l = 0, r = 0;
        for (size_t i = 1024; i < 2048; ++i) {
            l += out[2 * i] * out[2 * i];
            r += out[2 * i + 1] * out[2 * i + 1];
        }
        return std::sqrt(r / std::max(l, 1e-12));
    };
    const double opening = balance();
    double moved = 0;
    QueueModalSteps({[&] {
                         wxWindow* d = OpenModalDialog();
                         ASSERT_NE(dynamic_cast<BalancesDlg*>(d), nullptr);
                         auto* slider = dynamic_cast<wxSlider*>(d->FindWindow(
                             BalancesDlg::IdGroupSpin + 1 + BalancesDlg::SliderOffset));
                         ASSERT_NE(slider, nullptr);
                         slider->SetValue(90);
                         wxCommandEvent event(wxEVT_SLIDER, slider->GetId());
                         event.SetEventObject(slider);
                         slider->GetEventHandler()->ProcessEvent(event);
                         moved = balance();
                     },
                     [] { SendButton(OpenModalDialog(), wxID_CANCEL); }});
    {
        BalancesDlg dialog(nullptr);
        EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    }
    EXPECT_GT(moved, opening * 1.5);
    EXPECT_NEAR(balance(), opening, opening * 0.01);
}

// Reads the dialog back from the screen, so the suite takes a display of its
// own: each closed style box shows its left border and, inside it, the
// picture of the chosen entry whole, for every entry.
class BalancesOwnDisplayGui : public BalancesGui {
protected:
    static bool Near(const unsigned char* a, const unsigned char* b)
    {
        return std::abs(a[0] - b[0]) <= 8 && std::abs(a[1] - b[1]) <= 8 &&
               std::abs(a[2] - b[2]) <= 8;
    }
    // Where `picture` shows whole in `shown`, pixel for pixel; (-1, -1) when
    // nowhere.
    static wxPoint Find(const wxImage& shown, const wxImage& picture)
    {
        const int w = picture.GetWidth();
        const int h = picture.GetHeight();
        for (int y = 0; y + h <= shown.GetHeight(); ++y)
            for (int x = 0; x + w <= shown.GetWidth(); ++x) {
                bool same = true;
                for (int py = 0; py < h && same; ++py)
                    for (int px = 0; px < w && same; ++px)
                        same = Near(shown.GetData() + 3 * ((y + py) * shown.GetWidth() + x + px),
                                    picture.GetData() + 3 * (py * w + px));
                if (same)
                    return {x, y};
            }
        return {-1, -1};
    }
    static int Brightness(const wxImage& image, int x, int y)
    {
        return image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y);
    }
};

TEST_F(BalancesOwnDisplayGui, ClosedStyleBoxesShowTheirBorderAndTheWholePicture)
{
    PELMORA_REQUIRE_GUI();
    ASSERT_TRUE(loaded);
    constexpr int margin = 4; // of the dialog's background around a box
    Run(
        [&](BalancesDlg* d) {
            ASSERT_TRUE(PumpUntilShown(*d, 5000));
            std::vector<wxBitmapComboBox*> boxes;
            for (int w = 1; w <= BalancesDlg::MaxGroups; ++w)
                if (auto* box =
                        dynamic_cast<wxBitmapComboBox*>(d->FindWindow(BalancesDlg::IdStyle + w)))
                    boxes.push_back(box);
            ASSERT_FALSE(boxes.empty());
            for (int style = 0; style < BalanceStyleCount; ++style) {
                for (wxBitmapComboBox* box : boxes)
                    box->SetSelection(style);
                ASSERT_TRUE(PumpUntilRepainted(*d, 5000));
                for (wxBitmapComboBox* box : boxes) {
                    SCOPED_TRACE(testing::Message()
                                 << "group " << box->GetId() - BalancesDlg::IdStyle << ", style "
                                 << style);
                    // GTK draws the box at no less than its own minimum
                    // width; laid out narrower, it is drawn cut.
                    const wxRect rect = box->GetScreenRect();
                    const wxImage shown = GrabScreen(wxRect(rect).Inflate(margin));
                    ASSERT_TRUE(shown.IsOk());
                    const wxImage picture = box->GetItemBitmap(style).ConvertToImage();
                    const wxPoint at = Find(shown, picture);
                    ASSERT_GE(at.x, 0) << "the picture is not shown whole";
                    // Along the middle row, the first change from the
                    // background is the box's darker border, at its left
                    // edge, and the picture lies right of it.
                    const int middle = shown.GetHeight() / 2;
                    const int background = Brightness(shown, 0, middle);
                    int border = 1;
                    while (border < at.x &&
                           std::abs(Brightness(shown, border, middle) - background) <= 24)
                        ++border;
                    EXPECT_LT(Brightness(shown, border, middle), background - 24)
                        << "no border left of the picture";
                    EXPECT_GE(border, margin - 1);
                    EXPECT_LE(border, margin + 2);
                    EXPECT_GT(at.x, border + 1);
                    EXPECT_LE(at.x + picture.GetWidth(), margin + rect.width);
                }
            }
        },
        wxID_CANCEL);
}

// Keys typed through the display on a focused style box, as the organist
// chooses with the keyboard: the arrows, Home, End and a style's first letter
// choose the style and arrange the group's pipes at once, Tab leaves the box,
// and the toolkit has nothing to say about any of them.
class BalancesStyleKeysInputGui : public BalancesGui {};

TEST_F(BalancesStyleKeysInputGui, KeysChooseTheStyleOfAFocusedBoxWithoutToolkitComplaints)
{
    PELMORA_REQUIRE_GUI();
    ASSERT_TRUE(loaded);
    Run(
        [&](BalancesDlg* d) {
            const ToolkitComplaintsFail complaints("keys on a style box");
            ASSERT_TRUE(PumpUntilShown(*d, 5000));
            auto* box = dynamic_cast<wxBitmapComboBox*>(d->FindWindow(BalancesDlg::IdStyle + 1));
            ASSERT_NE(box, nullptr);
            // Without a window manager the keys go where the pointer is.
            wxUIActionSimulator simulator;
            d->Raise();
            const wxPoint inside = d->GetBookCtrl()->GetScreenPosition() + wxPoint(2, 2);
            simulator.MouseMove(inside);
            ASSERT_TRUE(PumpUntilPointerAt(inside, 5000));
            ASSERT_TRUE(PumpEventsUntil(
                [box] {
                    if (wxWindow::FindFocus() != box)
                        box->SetFocus();
                    return wxWindow::FindFocus() == box;
                },
                5000));
            ASSERT_TRUE(PumpUntilSettled(5000));
            const struct {
                int key;
                int style;
            } keys[] = {
                {WXK_HOME, BalanceCustom},    {WXK_DOWN, BalanceMiddle},
                {WXK_END, BalanceTower},      {WXK_UP, BalanceConvergent},
                {'f', BalanceFullLeft},       {'f', BalanceFullRight},
                {'l', BalanceLinear},         {'h', BalanceHalfLeft},
                {WXK_DOWN, BalanceHalfRight},
            };
            KeyUpCounter ups(*box);
            int typed = 0;
            for (const auto& step : keys) {
                SCOPED_TRACE(testing::Message() << "key " << step.key << ", style " << step.style);
                simulator.Char(step.key);
                ++typed;
                ASSERT_TRUE(ups.WaitFor(typed));
                EXPECT_EQ(box->GetSelection(), step.style);
                if (step.style == BalanceCustom)
                    continue;
                for (const Pans& pans : PipePans(1))
                    EXPECT_EQ(pans, Arranged(static_cast<int>(pans.size()), step.style,
                                             d->LeftEdge(), d->RightEdge()));
            }
            simulator.Char(WXK_TAB);
            EXPECT_TRUE(PumpEventsUntil([box] { return wxWindow::FindFocus() != box; }, 5000))
                << "Tab kept the focus on the box";
            EXPECT_EQ(box->GetSelection(), BalanceHalfRight);
            PumpUntilSettled(5000);
        },
        wxID_CANCEL);
}

class BalancesNoOrganGui : public DemoFrameFixture {};

TEST_F(BalancesNoOrganGui, EdgesAreStoredOnCancelWithoutAnOrgan)
{
    PELMORA_REQUIRE_GUI();
    ASSERT_EQ(theOrgan, nullptr);
    EXPECT_EQ(g_orgConfig->GetBalanceLeft(), -1);
    QueueModalSteps({[] {
                         auto* d = dynamic_cast<BalancesDlg*>(OpenModalDialog());
                         ASSERT_NE(d, nullptr);
                         EXPECT_EQ(d->FindWindow(BalancesDlg::IdGroupSpin + 1), nullptr);
                         // A fresh store opens at 20 % and 81 %.
                         EXPECT_EQ(SpinValueOf(d, BalancesDlg::IdLeftSpin), 20);
                         EXPECT_EQ(SpinValueOf(d, BalancesDlg::IdRightSpin), 81);
                         SendSpin(d, BalancesDlg::IdLeftSpin, 10);
                         auto* slider = dynamic_cast<wxSlider*>(
                             d->FindWindow(BalancesDlg::IdLeftSpin + BalancesDlg::SliderOffset));
                         ASSERT_NE(slider, nullptr);
                         EXPECT_EQ(slider->GetValue(), 10);
                     },
                     [] { SendButton(OpenModalDialog(), wxID_CANCEL); }});
    // The menu item is off without an organ; the window itself still works.
    EXPECT_EQ(GetFrameDialogs().ShowBalances(frame), wxID_CANCEL);
    EXPECT_EQ(g_orgConfig->GetBalanceLeft(), BalancesDlg::FromPercent(10));
    EXPECT_EQ(g_orgConfig->GetBalanceRight(), 103);
}

} // namespace
