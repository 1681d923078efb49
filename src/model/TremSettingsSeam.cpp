#include "model/TremSettingsSeam.h"

#include "foundation/OrgGlobals.h"

namespace {
TremSettingsSeam* installedDialog = nullptr;
const OrgResetHook resetDialog([] { installedDialog = nullptr; });
} // namespace

TremSettingsSeam* GetTremSettingsSeam()
{
    return installedDialog;
}

void SetTremSettingsSeam(TremSettingsSeam* dialog)
{
    installedDialog = dialog;
}
