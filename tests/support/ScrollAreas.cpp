#include "support/ScrollAreas.h"

#include "support/EventPump.h"

#include <wx/scrolwin.h>
#include <wx/string.h>
#include <wx/window.h>

#include <algorithm>

namespace {

// Steps to the far end: enough for each step to move the children, few
// enough for a long list to go quickly.
constexpr int StepsEachWay = 6;

void Collect(wxWindow& window, std::vector<wxWindow*>& areas)
{
    if (!window.IsShownOnScreen())
        return;
    if (dynamic_cast<wxScrollHelperBase*>(&window) != nullptr)
        areas.push_back(&window);
    for (wxWindow* child : window.GetChildren())
        if (!child->IsTopLevel())
            Collect(*child, areas);
}

// How far the view start can go in `orient`, in scroll units.
int Furthest(const wxScrollHelperBase& area, int orient)
{
    return std::max(0, area.GetScrollLines(orient) - area.GetScrollPageSize(orient));
}

// From `from` to `to` in at most StepsEachWay steps, the other axis held.
void Walk(wxScrollHelperBase& area, bool horizontal, int from, int to, int other)
{
    const int distance = to - from;
    if (distance == 0)
        return;
    const int steps = std::min(StepsEachWay, std::abs(distance));
    for (int step = 1; step <= steps; ++step) {
        const int at = from + distance * step / steps;
        if (horizontal)
            area.Scroll(at, other);
        else
            area.Scroll(other, at);
        PumpUntilSettled(5000);
    }
}

} // namespace

std::vector<std::string> ScrollEveryArea(wxWindow& top)
{
    std::vector<wxWindow*> areas;
    Collect(top, areas);
    std::vector<std::string> scrolled;
    for (wxWindow* window : areas) {
        auto& area = *dynamic_cast<wxScrollHelperBase*>(window);
        const wxPoint start = area.GetViewStart();
        const int furthestX = Furthest(area, wxHORIZONTAL);
        const int furthestY = Furthest(area, wxVERTICAL);
        if (furthestX == 0 && furthestY == 0)
            continue;
        Walk(area, true, start.x, furthestX, start.y);
        Walk(area, true, furthestX, 0, start.y);
        Walk(area, false, start.y, furthestY, 0);
        Walk(area, false, furthestY, 0, 0);
        area.Scroll(start.x, start.y);
        PumpUntilSettled(5000);
        scrolled.push_back(wxString(window->GetClassInfo()->GetClassName()).ToStdString() + " 0.." +
                           std::to_string(furthestX) + " x 0.." + std::to_string(furthestY));
    }
    return scrolled;
}
