#include "model/TremSettingsRunner.h"

#include "platform/OrgReplaceable.h"

namespace {
// A test's double; removed before every test.
OrgReplaceable<TremSettingsRunner*> dialog_;
// The program's real dialog, kept across the resets between tests.
TremSettingsRunner* defaultDialog = nullptr;
} // namespace

TremSettingsRunner* GetTremSettingsRunner()
{
    TremSettingsRunner* dialog = dialog_.Installed();
    return dialog != nullptr ? dialog : defaultDialog;
}

TremSettingsRunner* SetTremSettingsRunner(TremSettingsRunner* dialog)
{
    return dialog_.Set(dialog);
}

void SetDefaultTremSettingsRunner(TremSettingsRunner* dialog)
{
    defaultDialog = dialog;
}
