#include "model/TremSettingsSeam.h"

#include "platform/OrgReplaceable.h"

namespace {
OrgReplaceable<TremSettingsSeam*> dialog_;
} // namespace

TremSettingsSeam* GetTremSettingsSeam()
{
    return dialog_.Find();
}

TremSettingsSeam* SetTremSettingsSeam(TremSettingsSeam* dialog)
{
    return dialog_.Set(dialog);
}
