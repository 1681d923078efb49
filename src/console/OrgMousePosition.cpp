#include "console/OrgMousePosition.h"

#include "foundation/OrgGlobals.h"

#include <wx/window.h>

namespace {
std::function<wxPoint()> source_;
const OrgResetHook reset([] { source_ = nullptr; });
} // namespace

wxPoint GetOrgMousePosition()
{
    return source_ ? source_() : wxGetMousePosition();
}

void SetOrgMousePositionSource(std::function<wxPoint()> source)
{
    source_ = std::move(source);
}
