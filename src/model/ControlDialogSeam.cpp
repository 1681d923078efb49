/*
 * Holds the installed control dialog seam as a plain pointer, which a reset hook sets back to
 * null.
 */
#include "model/ControlDialogSeam.h"

#include "foundation/OrgGlobals.h"

namespace {

ControlDialogSeam* dialogs_ = nullptr;
const OrgResetHook hook([] { dialogs_ = nullptr; });

} // namespace

ControlDialogSeam* GetControlDialogSeam()
{
    return dialogs_;
}

void SetControlDialogSeam(ControlDialogSeam* dialogs)
{
    dialogs_ = dialogs;
}
