#pragma once
// The X11 window behind a realized GTK drawing window, for programs that draw
// into a window of ours by its X11 id (a plug-in's editor), and where the X
// server sends the keyboard now. The GTK, GDK and Xlib calls are looked up in
// the running program, which links the toolkit already, so no toolkit header
// is needed here.
#include <vector>

// Whether the toolkit draws on an X11 display (not Wayland).
bool ToolkitOnX11();
// The X11 id of `gdkWindow` (a GdkWindow*), made native when it is not; 0
// without an X11 display.
unsigned long X11WindowId(void* gdkWindow);

// Where the keyboard's keys go now, as the X server says (a round trip on the
// toolkit's own connection): into one of `toplevels` (GtkWidget* of realized
// top-level windows), elsewhere (another program's window, or none), or
// unknown without an X11 display. With the focus on the pointer's window or
// on the root window, the window under the pointer counts.
enum class X11KeyboardPlace { Unknown, Inside, Elsewhere };
X11KeyboardPlace X11KeyboardGoesTo(const std::vector<void*>& toplevels);

// The keys the keyboard holds down now, by hardware keycode (8..255), as the
// X server says (a round trip on the toolkit's own connection): the state of
// the keys themselves, whichever program's window or grab gets their events,
// and whatever the modifiers make of them. Not known without an X11 display.
struct X11Keymap {
    bool known = false;
    unsigned char bits[32] = {};
    bool Down(unsigned keycode) const
    {
        return known && keycode < 256 && ((bits[keycode / 8] >> (keycode % 8)) & 1) != 0;
    }
};
X11Keymap X11KeysDown();

// Stops the handlers of the property news of the top-level window `toplevel`
// (a GtkWidget*) for the rest of its life. For a window that is closed but
// not yet deleted: a window manager lets go of it by setting its frame to
// none, and the framework, hearing that on the withdrawn window, would take it
// for the frame of every later window of the same kind. Where no X server
// sends such news, nothing changes.
void X11StopPropertyNews(void* toplevel);
