/*
 * Answers with the installed source's point while that source is non-empty, otherwise with the
 * system pointer; one file-wide holder keeps the source.
 */
#include "console/OrgMousePosition.h"

#include "platform/OrgReplaceable.h"

#include <wx/window.h>

namespace {
OrgReplaceable<OrgMousePositionSource> source_;
} // namespace

wxPoint GetOrgMousePosition()
{
    const OrgMousePositionSource& source = source_.Get();
    return source ? source() : wxGetMousePosition();
}

OrgMousePositionSource SetOrgMousePositionSource(OrgMousePositionSource source)
{
    return source_.Set(std::move(source));
}
