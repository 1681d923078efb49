/*
 * Holds the one preview handler in a replaceable slot shared by the getter, the setter and
 * ReportPreview, which drops reports while it is empty.
 */
#include "editor/PreviewCallback.h"

#include "platform/OrgReplaceable.h"

namespace {
OrgReplaceable<PreviewCallback> callback_;
} // namespace

const PreviewCallback& GetPreviewCallback()
{
    return callback_.Get();
}

PreviewCallback SetPreviewCallback(PreviewCallback callback)
{
    return callback_.Set(std::move(callback));
}

void ReportPreview(int a, int b, int c, int d, int e)
{
    if (const PreviewCallback& report = callback_.Get())
        report(a, b, c, d, e);
}
