#pragma once
// Whether a window shows its captions whole: every visible static text, button
// and check box under `top` is at least as wide and tall as its text needs (a
// button or check box as its best size), and lies inside its parent's client
// area. Answers one line per fault, empty when there is none.
#include <string>
#include <vector>

class wxWindow;

std::vector<std::string> CaptionFaults(const wxWindow& top);
