#pragma once
// The skin panel windows of a disposition, as the organ model holds them: each
// window answers structure-change notices (the model visits them from the last
// to the first) and is destroyed with the model.
#include "model/StructureRef.h"

#include <wx/string.h>

#include <cstdint>
#include <vector>

class ExFramePanel {
public:
    virtual ~ExFramePanel() = default;
    virtual int32_t OnStructureChange(uint32_t code, const StructureRef* first,
                                      const StructureRef* second, wxString* names) = 0;
    // Hides and destroys the window; the framework frees it.
    virtual void DestroyPanel() = 0;
};

class ExFrameList {
public:
    // Takes the window into the list; the list never deletes it itself.
    void Add(ExFramePanel* panel);
    int Count() const { return static_cast<int>(Frames.size()); }
    // Hides and destroys every panel window and empties the list.
    void DestroyAll();
    // Frees the list's storage.
    void Release();

    std::vector<ExFramePanel*> Frames;
};
