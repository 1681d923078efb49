/*
 * Keeps the bitmap panel windows of the organ and carries out list-wide work on them. Windows
 * leave the list before they are hidden and handed to the framework's Destroy, so nothing reached
 * through the list is half destroyed. Searches and repaint passes run from the last window to the
 * first. Show and ShowSkin keep a single skin panel shown. Control links in every panel's objects
 * are cleared or exchanged when the organ's controls go away or swap.
 */
#include "console/ExFrameList.h"

#include "console/ExFrame.h"
#include "files/OrgFile.h"

namespace {

void HideAndDestroy(ExFrame* frame)
{
    // Hiding first makes the window vanish at once; wxWidgets deletes a destroyed top-level window
    // later, during idle processing.
    frame->Hide();
    frame->Destroy();
}

} // namespace

void ExFrameList::DestroyWindows()
{
    // Taken out of the list first: a window's destruction may look at the list.
    std::vector<ExFrame*> frames;
    frames.swap(Frames);
    // Destroys the windows from last to first.
    for (size_t i = frames.size(); i-- > 0;)
        HideAndDestroy(frames[i]);
}

void ExFrameList::DestroyAll()
{
    // The swap in DestroyWindows leaves Frames with an empty vector's storage, so the old capacity
    // is reserved again afterwards.
    const size_t capacity = Frames.capacity();
    DestroyWindows();
    Frames.reserve(capacity);
}

void ExFrameList::Release()
{
    DestroyWindows();
    // Swapping with a temporary frees the storage, which clear would keep.
    std::vector<ExFrame*>().swap(Frames);
}

ExFrame* ExFrameList::AddPanel()
{
    auto* frame = new ExFrame;
    Frames.push_back(frame);
    return frame;
}

void ExFrameList::Add(ExFrame* frame)
{
    // A null window is ignored.
    if (frame)
        Frames.push_back(frame);
}

void ExFrameList::RemoveAt(int i)
{
    if (i < 0 || i >= Count())
        return;
    ExFrame* frame = Frames[i];
    // Erased before destruction, for the same reason as in DestroyWindows.
    Frames.erase(Frames.begin() + i);
    HideAndDestroy(frame);
}

int ExFrameList::CountWithSkin() const
{
    int n = 0;
    for (const ExFrame* frame : Frames)
        n += frame->skinName.empty() ? 0 : 1;
    return n;
}

int ExFrameList::CountWithoutSkin() const
{
    return Count() - CountWithSkin();
}

ExFrame* ExFrameList::FindBySkin(const wxString& name) const
{
    // The length check is a quick filter before the case-blind comparison. Among duplicate names,
    // the window added last is found.
    for (size_t i = Frames.size(); i-- > 0;)
        if (Frames[i]->skinName.length() == name.length() &&
            Frames[i]->skinName.CmpNoCase(name) == 0)
            return Frames[i];
    return nullptr;
}

int ExFrameList::IndexOfShownSkin() const
{
    // If several skin panels are shown, the last one counts.
    for (size_t i = Frames.size(); i-- > 0;)
        if (!Frames[i]->skinName.empty() && Frames[i]->IsShown())
            return static_cast<int>(i);
    return -1;
}

void ExFrameList::EnableShownSkin(bool enable)
{
    if (ExFrame* shown = LastShownSkin())
        shown->Enable(enable);
}

int32_t ExFrameList::NotifyStructureChange(uint32_t code, const StructureRef* first,
                                           const StructureRef* second, wxString* names)
{
    int32_t sum = 0;
    for (size_t i = Frames.size(); i-- > 0;)
        sum += Frames[i]->OnStructureChange(code, first, second, names);
    return sum;
}

ExFrame* ExFrameList::LastShownSkin() const
{
    const int i = IndexOfShownSkin();
    return i < 0 ? nullptr : Frames[i];
}

void ExFrameList::Show(int i, bool show)
{
    if (i < 0 || i >= Count())
        return;
    ExFrame* frame = Frames[i];
    // Hides the other skin panel only when a hidden skin panel is being shown; plain panels never
    // hide anything.
    if (show && !frame->skinName.empty() && !frame->IsShown())
        if (ExFrame* shown = LastShownSkin())
            shown->Hide();
    frame->Show(show);
}

ExFrame* ExFrameList::ShowSkin(int i)
{
    if (i < 0) {
        if (ExFrame* shown = LastShownSkin())
            shown->Hide();
        return nullptr;
    }
    // An index out of range, or one naming a plain panel, shows nothing; the answer is still the
    // skin panel currently shown.
    if (i < Count() && !Frames[i]->skinName.empty())
        Show(i, true);
    return LastShownSkin();
}

void ExFrameList::UnlinkControl(OrgControl* control)
{
    for (ExFrame* frame : Frames)
        if (frame->panel)
            for (tExControl& object : frame->panel->objects)
                if (object.control == control)
                    object.control = nullptr;
}

void ExFrameList::SwapControlLinks(OrgControl* a, OrgControl* b)
{
    if (!a || !b)
        return;
    for (ExFrame* frame : Frames) {
        if (!frame->panel)
            continue;
        for (tExControl& object : frame->panel->objects) {
            if (object.control == a)
                object.control = b;
            else if (object.control == b)
                object.control = a;
        }
    }
}

void ExFrameList::UpdateChangedObjects()
{
    for (size_t i = Frames.size(); i-- > 0;)
        if (Frames[i]->panel)
            Frames[i]->panel->UpdateChangedObjects();
}

void ExFrameList::UpdateAllBitmaps()
{
    for (size_t i = Frames.size(); i-- > 0;)
        if (Frames[i]->panel)
            for (tExControl& object : Frames[i]->panel->objects)
                object.UpdateBitmaps();
}

ExFrameList& PanelWindows(OrgFile& organ)
{
    // dynamic_cast on a reference throws std::bad_cast when the organ's list is of another kind.
    return dynamic_cast<ExFrameList&>(*organ.Panels);
}

const ExFrameList& PanelWindows(const OrgFile& organ)
{
    return dynamic_cast<const ExFrameList&>(*organ.Panels);
}

void InstallPanelWindows()
{
    // Applies only to organs built after this call.
    SetPanelListFactory([]() -> std::unique_ptr<OrgPanelList> { return std::make_unique<ExFrameList>(); });
}
