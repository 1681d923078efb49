#include "console/ExFrameList.h"

void ExFrameList::Add(ExFramePanel* panel)
{
    if (panel)
        Frames.push_back(panel);
}

void ExFrameList::DestroyAll()
{
    // Taken out of the list first: a window's destruction may look at the list.
    std::vector<ExFramePanel*> panels;
    panels.swap(Frames);
    for (ExFramePanel* panel : panels)
        panel->DestroyPanel();
}

void ExFrameList::Release()
{
    std::vector<ExFramePanel*>().swap(Frames);
}
