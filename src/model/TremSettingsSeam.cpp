#include "model/TremSettingsSeam.h"

#include "platform/OrgReplaceable.h"

namespace {
// A test's double; removed before every test.
OrgReplaceable<TremSettingsSeam*> dialog_;
// The program's real dialog, kept across the resets between tests.
TremSettingsSeam* defaultDialog = nullptr;
} // namespace

TremSettingsSeam* GetTremSettingsSeam()
{
    TremSettingsSeam* dialog = dialog_.Installed();
    return dialog != nullptr ? dialog : defaultDialog;
}

TremSettingsSeam* SetTremSettingsSeam(TremSettingsSeam* dialog)
{
    return dialog_.Set(dialog);
}

void SetDefaultTremSettingsSeam(TremSettingsSeam* dialog)
{
    defaultDialog = dialog;
}
