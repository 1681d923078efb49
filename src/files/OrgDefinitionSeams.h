#pragma once
// What the definition parser and writer ask of parts that are built elsewhere:
// the skin panel list's own sections. The owner installs itself; tests install
// recording doubles. Without one installed a call does nothing (nothing is read
// or written for that part). The writer's "Saving..." and its progress go to
// the toolbar's status line.
#include "console/OrgStatusLine.h"

#include <wx/string.h>

class ExFrameList;
class OrgProgressDlg;
class wxWindow;
struct OrgIniValues;

// The skin panel windows as the definition describes them (NPanels, Panel%d,
// NSkin, Skins and each panel's objects).
class OrgPanelListSections {
public:
    virtual ~OrgPanelListSections() = default;
    // Reads the panel list and creates its windows; problems go through
    // `values`' error policy.
    virtual void ReadDefinition(ExFrameList& panels, OrgIniValues& values,
                                OrgProgressDlg* progress) = 0;
    virtual void WriteDefinition(ExFrameList& panels, OrgIniValues& writer) = 0;
    // The user's panel places and shown flags (NPanels in the main section,
    // one section per panel), over the disposition as base or plain.
    virtual void WriteSettings(ExFrameList& panels, OrgIniValues& writer, bool overBase)
    {
        (void)panels;
        (void)writer;
        (void)overBase;
    }
    // The panel marked as shown, -1 when none.
    virtual int IndexOfShownSkin(ExFrameList& panels) = 0;
    // The last panel window that is shown, or null.
    virtual wxWindow* LastShownSkin(ExFrameList& panels) = 0;
};

// The installed part, or null. Not owned; reset to null between tests.
OrgPanelListSections* GetOrgPanelListSections();
void SetOrgPanelListSections(OrgPanelListSections* panels);
