#include "console/ToolWindowClose.h"

#include "platform/X11Window.h"

#include <wx/toplevel.h>

void CloseToolWindow(wxTopLevelWindow& window, const std::function<void()>& storeGeometry)
{
    // The framework hides the window now and deletes it later; a window
    // manager lets go of the hidden window by setting its frame to none,
    // which the framework would take for the frame of every later tool
    // window (shown at once at a size short of its frame, then laid out in a
    // pixel or two). The closed window hears nothing of that.
    X11StopPropertyNews(window.GetHandle());
    // Taken while the window is still on the screen: once the manager has let
    // go of it, the framework gives the size without the manager's frame,
    // and the window would come back that much smaller.
    storeGeometry();
    window.Destroy();
}
