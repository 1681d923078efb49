#include "console/ListColumns.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/listctrl.h>
#include <wx/renderer.h>
#include <wx/settings.h>

#include <algorithm>
#include <cstdlib>
#include <numeric>

std::vector<int> FitColumnWidths(const std::vector<int>& least, const std::vector<int>& wanted,
                                 int room)
{
    const size_t count = std::min(least.size(), wanted.size());
    std::vector<int> widths(count);
    for (size_t c = 0; c < count; ++c)
        widths[c] = std::max(least[c], wanted[c]);
    if (count == 0 || room <= 0)
        return widths;
    const int total = std::accumulate(widths.begin(), widths.end(), 0);
    if (total <= room) {
        widths.back() += room - total;
        return widths;
    }
    auto capped = [&](int cap) {
        int sum = 0;
        for (size_t c = 0; c < count; ++c)
            sum += std::max(least[c], std::min(widths[c], cap));
        return sum;
    };
    if (capped(0) >= room) {
        for (size_t c = 0; c < count; ++c)
            widths[c] = least[c];
        return widths;
    }
    // The widest cap that still fits: capped() grows with the cap, is below
    // `room` at 0 and above it at the widest column.
    int low = 0;
    int high = *std::max_element(widths.begin(), widths.end());
    while (high - low > 1) {
        const int middle = low + (high - low) / 2;
        (capped(middle) <= room ? low : high) = middle;
    }
    int spare = room - capped(low);
    for (size_t c = 0; c < count; ++c) {
        const int width = std::max(least[c], std::min(widths[c], low));
        // The pixels a whole cap step would overshoot go to the cut columns,
        // one each, so that the columns fill the list exactly.
        const int extra = spare > 0 && width < widths[c] ? 1 : 0;
        spare -= extra;
        widths[c] = width + extra;
    }
    return widths;
}

namespace {

// The toolkit's own reckoning of the room beside a heading's text, on a
// list of no rows where it sees the heading alone. It keeps a place for a
// sort arrow as well, which no list here draws.
int ReckonedHeadingPadding(const wxListCtrl& list)
{
    auto* probe = new wxListCtrl();
    probe->Hide();
    probe->Create(list.GetParent(), wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT);
    const wxString sample = "Heading";
    probe->AppendColumn(sample);
    probe->SetColumnWidth(0, wxLIST_AUTOSIZE_USEHEADER);
    const int padding = probe->GetColumnWidth(0) - probe->GetTextExtent(sample).x;
    probe->Destroy();
    return padding;
}

// The padding the theme draws beside a heading's text: where the text of a
// header button, drawn as the list draws its header, begins, on both sides.
// -1 when the drawing shows no text.
int DrawnHeadingPadding(const wxListCtrl& list)
{
    const wxString sample = "H";
    const wxSize size(
        10 * list.GetTextExtent(sample).x + 40,
        wxRendererNative::Get().GetHeaderButtonHeight(const_cast<wxListCtrl*>(&list)));
    wxBitmap bitmap(size);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        wxHeaderButtonParams params;
        params.m_labelText = sample;
        params.m_labelFont = list.GetFont();
        params.m_labelColour = *wxBLACK;
        wxRendererNative::Get().DrawHeaderButton(const_cast<wxListCtrl*>(&list), dc, wxRect(size),
                                                 0, wxHDR_SORT_ICON_NONE, &params);
    }
    // The button's face is read right of the text; the text is what differs
    // from it in the middle rows, left of the button's right edge.
    const wxImage image = bitmap.ConvertToImage();
    const int middle = size.y / 2;
    const int faceX = size.x * 3 / 4;
    auto ink = [&](int x, int y) {
        return std::abs(image.GetRed(x, y) - image.GetRed(faceX, y)) +
                   std::abs(image.GetGreen(x, y) - image.GetGreen(faceX, y)) +
                   std::abs(image.GetBlue(x, y) - image.GetBlue(faceX, y)) >
               300;
    };
    for (int x = 0; x < size.x / 2; ++x)
        for (int y = middle - size.y / 4; y <= middle + size.y / 4; ++y)
            if (ink(x, y))
                return 2 * x;
    return -1;
}

// The room the header needs beside a heading's text; measured once, as the
// theme does not change while the program runs.
int HeadingPadding(const wxListCtrl& list)
{
    static int padding = -1;
    if (padding < 0) {
        padding = DrawnHeadingPadding(list);
        // Without a readable drawing, what the toolkit reckons.
        if (padding <= 0)
            padding = std::max(0, ReckonedHeadingPadding(list));
    }
    return padding;
}

wxString ColumnHeading(const wxListCtrl& list, int column)
{
    wxListItem item;
    item.SetMask(wxLIST_MASK_TEXT);
    list.GetColumn(column, item);
    return item.GetText();
}

} // namespace

int ListHeadingWidth(const wxListCtrl& list, const wxString& heading)
{
    return list.GetTextExtent(heading).x + HeadingPadding(list);
}

int ListEntriesWidth(wxListCtrl& list, int column)
{
    if (list.GetItemCount() == 0)
        return 0;
    // The list's own measure of its cells, with their margins and images.
    const int kept = list.GetColumnWidth(column);
    list.SetColumnWidth(column, wxLIST_AUTOSIZE);
    const int width = list.GetColumnWidth(column);
    list.SetColumnWidth(column, kept);
    return width;
}

int ListColumnsRoom(const wxListCtrl& list)
{
    int room = list.GetClientSize().x;
    if (list.GetItemCount() > list.GetCountPerPage())
        room -= wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, &list);
    return room;
}

void FitListColumns(wxListCtrl& list)
{
    const int count = list.GetColumnCount();
    std::vector<int> least(static_cast<size_t>(count));
    std::vector<int> wanted(static_cast<size_t>(count));
    for (int c = 0; c < count; ++c) {
        least[static_cast<size_t>(c)] = ListHeadingWidth(list, ColumnHeading(list, c));
        wanted[static_cast<size_t>(c)] = ListEntriesWidth(list, c);
    }
    const std::vector<int> widths = FitColumnWidths(least, wanted, ListColumnsRoom(list));
    for (int c = 0; c < count; ++c)
        if (list.GetColumnWidth(c) != widths[static_cast<size_t>(c)])
            list.SetColumnWidth(c, widths[static_cast<size_t>(c)]);
}

void KeepListColumnsFitted(wxListCtrl& list)
{
    FitListColumns(list);
    list.Bind(wxEVT_SIZE, [&list](wxSizeEvent& event) {
        event.Skip();
        FitListColumns(list);
    });
}
