#pragma once
// The bitmap panel windows of the loaded organ, in creation order (after a
// definition is read: the skin panels first, then the plain panels). The list
// owns the windows; they are destroyed through the framework. Of the skin
// panels (non-empty skin name) at most one is shown at a time. GUI thread only.
// The loaded organ owns its list (OrgFile::Panels) through the interface it
// knows; PanelWindows() answers the list itself.
#include "files/OrgPanelList.h"

#include <wx/string.h>

#include <vector>

class ExFrame;
class OrgControl;
class OrgFile;

class ExFrameList final : public OrgPanelList {
public:
    ExFrameList() = default;
    ExFrameList(const ExFrameList&) = delete;
    ExFrameList& operator=(const ExFrameList&) = delete;

    // Hides and destroys every window, last first, and frees the storage.
    void Release();
    // The same, keeping the storage.
    void DestroyAll() override;
    // A new hidden plain panel, appended.
    ExFrame* AddPanel();
    // Takes a window created elsewhere into the list.
    void Add(ExFrame* frame);
    // Hides, destroys and removes window i; nothing when out of range.
    void RemoveAt(int i);

    int Count() const override { return static_cast<int>(Frames.size()); }
    int CountWithoutSkin() const;
    int CountWithSkin() const;
    // From the last window: the first whose skin name equals `name` without
    // regard to case; null when none.
    ExFrame* FindBySkin(const wxString& name) const;
    ExFrame* LastShownSkin() const;
    int IndexOfShownSkin() const override;
    void EnableShownSkin(bool enable) override;

    // Shows or hides window i; showing a skin panel hides the shown one first.
    void Show(int i, bool show);
    // Shows skin panel i in place of the shown one (i < 0: hides it); answers
    // the shown skin panel. A plain panel's index changes nothing.
    ExFrame* ShowSkin(int i);

    // Every object linked to `control` loses its link.
    void UnlinkControl(OrgControl* control);
    // Links to a become links to b and the other way round.
    void SwapControlLinks(OrgControl* a, OrgControl* b);

    // Repaints what changed in the organ, panels last to first.
    void UpdateChangedObjects();
    // Reloads every object's pictures with their captions, panels last to first.
    void UpdateAllBitmaps();

    // The panel keys of the disposition: counts, skin names and one group per
    // window. The reader rebuilds every window (skins first).
    void ReadDefinition(OrgIniValues& values, OrgLoadProgress* progress) override;
    void WriteDefinition(OrgIniValues& writer) override;
    // The user's places and shown flags; with `compare` only what differs
    // from the disposition.
    void SaveSettings(OrgIniValues& writer, bool compare) override;

    int32_t NotifyStructureChange(uint32_t code, const StructureRef* first, const StructureRef* second,
                                  wxString* names) override;

    std::vector<ExFrame*> Frames;

private:
    void DestroyWindows();
};

// The panel windows of `organ`; the GUI makes every organ's list an ExFrameList
// (InstallPanelWindows).
ExFrameList& PanelWindows(OrgFile& organ);
const ExFrameList& PanelWindows(const OrgFile& organ);
// Makes every organ built from now on hold an ExFrameList.
void InstallPanelWindows();
