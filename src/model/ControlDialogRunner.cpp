/*
 * Keeps the installed stop-intonation dialog runner in a replaceable slot, behind a getter and a
 * setter.
 */
#include "model/ControlDialogRunner.h"

#include "platform/OrgReplaceable.h"

namespace {

OrgReplaceable<ControlDialogRunner*> dialogs_;

} // namespace

ControlDialogRunner* GetControlDialogRunner()
{
    return dialogs_.Find();
}

ControlDialogRunner* SetControlDialogRunner(ControlDialogRunner* dialogs)
{
    return dialogs_.Set(dialogs);
}
