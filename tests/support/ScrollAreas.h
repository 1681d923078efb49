#pragma once
// Scrolls every scrolled area shown under a window as a user scrolls it: to
// its far end and back, a step at a time, in each direction it scrolls.
// Scrolling moves the area's child widgets, which is where the toolkit
// complains about widgets it should not have to move; run it while a
// ToolkitComplaintsFail lives.
#include <string>
#include <vector>

class wxWindow;

// The areas under `top` (top itself and its children, not other top-level
// windows) that are shown and have somewhere to scroll, each scrolled there
// and back, the events of each step handled. Answers a line per area,
// naming its class and how far it went ("wxScrolledWindow 0..12 x 0..0").
std::vector<std::string> ScrollEveryArea(wxWindow& top);
