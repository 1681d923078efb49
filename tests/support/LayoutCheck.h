#pragma once
// Whether a top-level window shows everything it holds: the window fits the
// display; every visible control gets at least its best size (the room the
// toolkit needs for its text, arrows and frame); every control lies inside its
// parent, or inside a scrolled area that scrolls far enough to reach it; a
// scrolled area is only smaller than what it holds when the display has no
// room for more; a list shows several rows. Answers one line per fault, empty
// when there is none.
#include <string>
#include <vector>

class wxWindow;

std::vector<std::string> LayoutFaults(const wxWindow& top);
