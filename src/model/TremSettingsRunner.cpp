#include "model/TremSettingsRunner.h"

#include "platform/OrgReplaceable.h"

namespace {
// A test's double, removed before every test, else the program's real
// dialog, kept across the resets between tests.
OrgReplaceable<TremSettingsRunner*> dialog_;
} // namespace

TremSettingsRunner* GetTremSettingsRunner()
{
    return dialog_.Find();
}

TremSettingsRunner* SetTremSettingsRunner(TremSettingsRunner* dialog)
{
    return dialog_.Set(dialog);
}

void SetDefaultTremSettingsRunner(TremSettingsRunner* dialog)
{
    dialog_.SetDefault(dialog);
}
