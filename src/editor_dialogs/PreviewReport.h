#pragma once
// A value dialog's report of what its controls show, to the installed
// preview receiver; nothing while none is installed.
#include "editor/PreviewCallback.h"

inline void ReportPreview(int a, int b, int c, int d, int e)
{
    if (const PreviewCallback& report = GetPreviewCallback())
        report(a, b, c, d, e);
}
