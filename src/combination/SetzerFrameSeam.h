#pragma once
// What the Setzer control asks of the Setzer window (the floating window that
// mirrors its three digit fields in large cells): write one cell and centre
// the window. The window installs itself while it is open; tests install a
// recording double. Null means no window is open.
#include <wx/colour.h>
#include <wx/string.h>

class SetzerFrameSeam {
public:
    virtual ~SetzerFrameSeam() = default;
    // Cell 0 left .. 2 right: its text ("0".."9", "A".."H" or "-") and its
    // colour; redraws the window. An index above 2 is ignored.
    virtual void SetDigit(unsigned index, const wxString& text, const wxColour& colour) = 0;
    // Centres the window on its parent in both directions.
    virtual void CentreOnParent() = 0;
};

// The open window, or null. Not owned; reset to null between tests.
SetzerFrameSeam* GetSetzerFrame();
void SetSetzerFrame(SetzerFrameSeam* frame);
// True while a Setzer window exists.
bool IsSetzerFrameOpen();
