#include "model/OrgLabel.h"

OrgLabel::OrgLabel()
{
    flags = FlagDraggable | FlagResizable;
}

OrgLabel::~OrgLabel() = default;

wxString OrgLabel::GetImageFile() const
{
    return imageFile;
}

OrgPixel OrgLabel::CellToPixel(int row, int column) const
{
    return OrgPixel{column, row};
}

bool OrgLabel::Paint(int x, int y, wxDC* dc, wxDC*)
{
    return dc ? false : HitTest(x, y);
}
