// The column widths of a report list: how the list's width is shared between
// headings and entries, and, on a real list on the screen, that a column of
// its heading's width shows that heading as a wide column does, and that the
// columns follow the list's width.
#include "console/ListColumns.h"

#include "platform/X11Window.h"
#include "support/EventPump.h"
#include "support/ScreenGrab.h"
#include "support/TestGui.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/listctrl.h>

#include <cstdlib>
#include <numeric>
#include <vector>

#include <dlfcn.h>

namespace {

template <typename T> T Lookup(const char* name)
{
    return reinterpret_cast<T>(dlsym(RTLD_DEFAULT, name));
}

// The size the X server gives the window of top-level `window` now: a round
// trip on the toolkit's own connection, after which what the server said
// about the window before is in the toolkit's queue. Without a window
// manager the window is the frame's client area.
wxSize DisplayedSize(const wxWindow& window)
{
    const auto gdkWindow = Lookup<void* (*)(void*)>("gtk_widget_get_window");
    const auto displayOf = Lookup<void* (*)(void*)>("gdk_window_get_display");
    const auto xDisplay = Lookup<void* (*)(void*)>("gdk_x11_display_get_xdisplay");
    const auto geometry =
        Lookup<int (*)(void*, unsigned long, unsigned long*, int*, int*, unsigned*, unsigned*,
                       unsigned*, unsigned*)>("XGetGeometry");
    void* native = gdkWindow != nullptr ? gdkWindow(window.GetHandle()) : nullptr;
    const unsigned long id = native != nullptr ? X11WindowId(native) : 0;
    if (id == 0 || displayOf == nullptr || xDisplay == nullptr || geometry == nullptr)
        return wxDefaultSize;
    unsigned long root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    if (geometry(xDisplay(displayOf(native)), id, &root, &x, &y, &width, &height, &border,
                 &depth) == 0)
        return wxDefaultSize;
    return wxSize(static_cast<int>(width), static_cast<int>(height));
}

TEST(ListColumnWidths, ShareTheRoomBetweenHeadingsAndEntries)
{
    const struct {
        const char* what;
        std::vector<int> least, wanted;
        int room;
        std::vector<int> widths;
    } cases[] = {
        {"all fits: the last column takes the rest",
         {30, 40, 50},
         {60, 20, 50},
         200,
         {60, 40, 100}},
        {"exactly full", {30, 40, 50}, {60, 20, 50}, 150, {60, 40, 50}},
        {"too narrow: the widest entries are cut to one width, the short ones stay",
         {20, 20, 20, 20},
         {200, 40, 150, 30},
         250,
         {90, 40, 90, 30}},
        {"a cut column keeps its heading", {120, 20, 20}, {100, 300, 30}, 200, {120, 50, 30}},
        {"the cut pixels that a whole step leaves go to the cut columns",
         {10, 10, 10},
         {100, 100, 20},
         141,
         {61, 60, 20}},
        {"headings alone wider than the list: each keeps its heading",
         {80, 90},
         {10, 200},
         120,
         {80, 90}},
        {"not laid out yet: what each wants", {30, 40}, {60, 20}, 0, {60, 40}},
        {"no columns", {}, {}, 100, {}},
    };
    for (const auto& c : cases) {
        const std::vector<int> widths = FitColumnWidths(c.least, c.wanted, c.room);
        EXPECT_EQ(widths, c.widths) << c.what;
        if (c.room > 0 && !widths.empty() &&
            std::accumulate(c.least.begin(), c.least.end(), 0) <= c.room)
            EXPECT_EQ(std::accumulate(widths.begin(), widths.end(), 0), c.room)
                << c.what << ": the columns fill the list";
    }
}

class ListColumnsGui : public ::testing::Test {
protected:
    void SetUp() override
    {
        PELMORA_REQUIRE_GUI();
        frame = new wxFrame(nullptr, wxID_ANY, "columns", wxPoint(0, 0), wxSize(700, 300));
        list = new wxListCtrl(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxLC_REPORT | wxLC_HRULES | wxLC_VRULES);
        list->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
            event.Skip();
            heardSize = event.GetSize();
        });
        frame->SetClientSize(wxSize(700, 300));
        frame->Show();
        ASSERT_TRUE(PumpUntilShown(*frame));
        ASSERT_TRUE(AwaitListSize(wxSize(700, 300)));
    }
    void TearDown() override
    {
        if (frame != nullptr)
            frame->Destroy();
        PumpUntilSettled(5000);
    }
    // Gives the frame `clientSize` and waits until the X server has given
    // its window that size and the list, which fills the frame, has been
    // told of it, the events that followed handled. The frame takes a new
    // size at once and the server's answer comes later: a loop that ran out
    // of events before it came saw the old width, and the answer to one
    // resize that came after the next one was asked for shrank the frame
    // again and lost the next.
    bool ResizeFrame(const wxSize& clientSize)
    {
        frame->SetClientSize(clientSize);
        return AwaitListSize(clientSize);
    }
    bool AwaitListSize(const wxSize& size)
    {
        return PumpEventsUntil([this, size] { return DisplayedSize(*frame) == size; }) &&
               PumpUntilSettled() && PumpEventsUntil([this, size] {
                   return frame->GetClientSize() == size && heardSize == size;
               });
    }
    static int Total(const wxListCtrl& list)
    {
        int total = 0;
        for (int c = 0; c < list.GetColumnCount(); ++c)
            total += list.GetColumnWidth(c);
        return total;
    }

    wxFrame* frame = nullptr;
    wxListCtrl* list = nullptr;
    // The size the list's last size event told.
    wxSize heardSize;
};

// Reads the screen: a display of its own, where no other test's window can
// cover the list.
class ListColumnsOwnDisplayGui : public ListColumnsGui {};

// The header's pixels of a column, right of the column's left edge, as the
// screen shows them.
wxImage HeaderCell(const wxListCtrl& list, int column, int width)
{
    int x = 0;
    for (int c = 0; c < column; ++c)
        x += list.GetColumnWidth(c);
    const wxPoint origin = list.ClientToScreen(wxPoint(x, 0));
    return GrabScreen(wxRect(origin, wxSize(width, 20)));
}

TEST_F(ListColumnsOwnDisplayGui, AHeadingInAColumnOfItsWidthReadsAsInAWideOne)
{
    const wxString headings[] = {"Channel", "Data/Offset", "Feedback", "#", "pipe"};
    for (const wxString& heading : headings) {
        list->ClearAll();
        const int needed = ListHeadingWidth(*list, heading);
        EXPECT_GT(needed, list->GetTextExtent(heading).x) << heading << ": the header pads it";
        list->AppendColumn(heading, wxLIST_FORMAT_LEFT, needed);
        list->AppendColumn(heading, wxLIST_FORMAT_LEFT, needed + 200);
        list->AppendColumn(wxString(), wxLIST_FORMAT_LEFT, 10);
        PumpUntilRepainted(*list, 5000);
        // The heading's text in the wide column ends short of the fitted
        // column's separator (its last pixel)...
        const wxImage wide = HeaderCell(*list, 1, needed + 100);
        ASSERT_TRUE(wide.IsOk());
        const int faceX = wide.GetWidth() - 10;
        int lastInk = -1;
        for (int x = 0; x < faceX; ++x)
            for (int y = 4; y < wide.GetHeight() - 4; ++y)
                if (std::abs(wide.GetRed(x, y) - wide.GetRed(faceX, y)) +
                        std::abs(wide.GetGreen(x, y) - wide.GetGreen(faceX, y)) +
                        std::abs(wide.GetBlue(x, y) - wide.GetBlue(faceX, y)) >
                    60)
                    lastInk = x;
        EXPECT_GT(lastInk, 0) << heading << ": no text found in the header";
        EXPECT_LT(lastInk, needed - 2)
            << heading << " reaches the separator of a column " << needed << " pixels wide";
        // ... and the fitted column draws it as the wide one does: not
        // shortened.
        const int compared = needed - 2;
        const wxImage fitted = HeaderCell(*list, 0, compared);
        ASSERT_TRUE(fitted.IsOk());
        int differing = 0;
        for (int x = 0; x < compared; ++x)
            for (int y = 0; y < fitted.GetHeight(); ++y)
                if (fitted.GetRed(x, y) != wide.GetRed(x, y) ||
                    fitted.GetGreen(x, y) != wide.GetGreen(x, y) ||
                    fitted.GetBlue(x, y) != wide.GetBlue(x, y))
                    ++differing;
        EXPECT_EQ(differing, 0) << heading << " is drawn otherwise in a column " << needed
                                << " pixels wide";
    }
}

TEST_F(ListColumnsGui, ColumnsShowTheirEntriesAndFollowTheListsWidth)
{
    list->AppendColumn("Name");
    list->AppendColumn("Channel");
    list->AppendColumn("Feedback");
    const wxString longest = "Manual 2 (Enclos.) and more";
    for (const wxString& name : {wxString("Pedal"), longest, wxString("Solo")}) {
        const long row = list->InsertItem(list->GetItemCount(), name);
        list->SetItem(row, 1, "1");
        list->SetItem(row, 2, "--/--");
    }
    KeepListColumnsFitted(*list);
    ASSERT_TRUE(PumpUntilSettled());
    const int room = ListColumnsRoom(*list);
    ASSERT_GT(room, 300);
    EXPECT_EQ(Total(*list), room) << "the last column takes the rest";
    EXPECT_GE(list->GetColumnWidth(0), list->GetTextExtent(longest).x);
    EXPECT_GE(list->GetColumnWidth(1), ListHeadingWidth(*list, "Channel"));

    // Narrower than the columns want: the long name gives way, the short
    // columns keep their headings.
    const int narrow = ListHeadingWidth(*list, "Name") + ListHeadingWidth(*list, "Channel") +
                       ListHeadingWidth(*list, "Feedback") + 30;
    ASSERT_TRUE(ResizeFrame(wxSize(narrow, 300)));
    EXPECT_LE(Total(*list), ListColumnsRoom(*list));
    EXPECT_LT(list->GetColumnWidth(0), list->GetTextExtent(longest).x);
    EXPECT_GE(list->GetColumnWidth(1), ListHeadingWidth(*list, "Channel"));
    EXPECT_GE(list->GetColumnWidth(2), ListHeadingWidth(*list, "Feedback"));

    // Wide again, and a longer entry after a refill.
    ASSERT_TRUE(ResizeFrame(wxSize(700, 300)));
    const wxString longer = longest + " and a good deal more";
    list->SetItem(1, 0, longer);
    FitListColumns(*list);
    ASSERT_TRUE(PumpUntilSettled());
    EXPECT_GE(list->GetColumnWidth(0), list->GetTextExtent(longer).x);
    EXPECT_EQ(Total(*list), ListColumnsRoom(*list));
}

} // namespace
