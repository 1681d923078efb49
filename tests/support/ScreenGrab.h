#pragma once
// Reads back what the X server shows, for tests that check a window as the
// user sees it rather than as it draws into a memory bitmap. Without a window
// manager every top-level window is stacked where it was put, so only a test
// with a display of its own can be sure nothing covers the window it reads.
#include <wx/gdicmn.h>
#include <wx/image.h>

#include <string>

class wxWindow;

// The screen's pixels inside `rect` (screen coordinates); an invalid image
// when the screen cannot be read.
wxImage GrabScreen(const wxRect& rect);
// The client area of `window` as it is on the screen now. Neither runs the
// event loop, so it can be called inside a loop that does not return to it.
wxImage GrabWindow(const wxWindow& window);
// Where two pictures differ, for a failure message: the rectangle around
// every pixel whose colour is not the same in both ("x 3..8, y 10..10"),
// "the size" when their sizes differ, empty when they are the same.
std::string WherePicturesDiffer(const wxImage& a, const wxImage& b);
// Saves what GrabWindow reads of `window` as `<name>.png` in `folder` (made
// when missing), for a person to look at after a run; whether it was saved.
bool KeepWindowPicture(const wxWindow& window, const char* folder, const std::string& name);
