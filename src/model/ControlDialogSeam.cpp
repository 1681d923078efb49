#include "model/ControlDialogSeam.h"

#include "platform/OrgReplaceable.h"

namespace {

OrgReplaceable<ControlDialogSeam*> dialogs_;

} // namespace

ControlDialogSeam* GetControlDialogSeam()
{
    return dialogs_.Find();
}

ControlDialogSeam* SetControlDialogSeam(ControlDialogSeam* dialogs)
{
    return dialogs_.Set(dialogs);
}
