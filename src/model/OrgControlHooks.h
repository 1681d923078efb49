#pragma once
// What the controls ask of parts of the program that are built elsewhere: the
// console panel's view mode and caption measuring, the sound engine's command
// channel, the disposition editor's position check, the organ's reversible
// pistons and the couplers window. Each
// is a replaceable function with a neutral default; the owning subsystem (or a
// test) installs its own. ResetGlobalState() puts the defaults back.
#include "model/OrgGeometry.h"

#include <wx/string.h>

#include <functional>

class OrgDrawstop;
class OrgFont;
class OrgPistonLink;

// The console panel's layout origins that place the drawstop grid, in pixels.
struct OrgDrawstopGrid {
    int drawstopTop = 0;   // top of the jamb grid
    int leftJambLeft = 0;  // left edge of the left jamb's columns
    int rightJambLeft = 0; // left edge of the right jamb's columns
    int extraRowsLeft = 0; // origin of the extra drawstop rows
    int extraRowsTop = 0;
};

struct OrgControlHooks {
    OrgDrawstopGrid drawstopGrid;
    // The extent of a caption in its own style as the console shows it (for
    // the layout of controls sized by their caption). Default: none, (0, 0).
    std::function<OrgExtent(const OrgFont& font, const wxString& text)> measureCaption;
    // True while the console panel shows its compact view (view mode 2).
    // Default: false.
    std::function<bool()> isCompactView;
    // The channel of the MIDI-assignable function "Command channel", 0..15 (bits
    // 8..11 of the engine's routing copy of its event word). Default: 0.
    std::function<int()> commandChannel;
    // Present only while the disposition editor is open: its check for another
    // visible drawstop at the same position. Default: none (answers false).
    std::function<bool(OrgDrawstop& drawstop, bool quiet)> checkDrawstopPosition;
    // The organ's reversible pistons in array order; `visit` is called for each.
    // Default: none.
    std::function<void(const std::function<void(OrgPistonLink&)>& visit)> forEachReversiblePiston;
    // Shows the new state of manual `manual`'s couplers in the couplers
    // window; the window installs it while it is open. Default: nothing.
    std::function<void(int manual)> showCouplers;
};

// The installed hooks; change their members to install a service.
OrgControlHooks& ControlHooks();

// Convenience readers with the defaults applied.
bool IsConsoleCompactView();
OrgExtent MeasureConsoleCaption(const OrgFont& font, const wxString& text);
int GetCommandChannel();
