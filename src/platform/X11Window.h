#pragma once
// The X11 window behind a realized GTK drawing window, for programs that draw
// into a window of ours by its X11 id (a plug-in's editor). The GTK and GDK
// calls are looked up in the running program, which links the toolkit
// already, so no toolkit header is needed here.

// Whether the toolkit draws on an X11 display (not Wayland).
bool ToolkitOnX11();
// The X11 id of `gdkWindow` (a GdkWindow*), made native when it is not; 0
// without an X11 display.
unsigned long X11WindowId(void* gdkWindow);
