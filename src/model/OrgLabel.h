#pragma once
// A label: a caption or picture on the console, placed in pixels.
#include "model/OrgControl.h"

class OrgLabel : public OrgPosable {
public:
    OrgLabel();
    OrgLabel(const OrgLabel& other) = default;
    OrgLabel& operator=(const OrgLabel& other) = default;
    ~OrgLabel() override;

    wxString GetImageFile() const override;
    // The stored pair is already in pixels: x = column, y = row.
    OrgPixel CellToPixel(int row, int column) const override;
    // Without a device context a hit test; the face is not drawn yet.
    bool Paint(int x, int y, wxDC* dc, wxDC* frontDc) override;

    wxString imageFile;
};
