#pragma once
// Paints a console control the way the console panel does: through the
// console's canvas over a device context, copying to `front` when given.
// `restore` stands in for the panel's background restoring.
#include "console/ConsoleCanvas.h"
#include "model/OrgControl.h"

#include <utility>

inline bool PaintOn(OrgDispControl& control, int x, int y, wxDC* dc, wxDC* front = nullptr,
                    ConsoleCanvas::Restore restore = ConsoleCanvas::Restore())
{
    if (dc == nullptr)
        return control.Paint(x, y, nullptr);
    ConsoleCanvas canvas(*dc, front, std::move(restore));
    return control.Paint(x, y, &canvas);
}
