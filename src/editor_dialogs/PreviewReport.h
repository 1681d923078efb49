#pragma once
// How the previewing value dialogs report: through the program's preview
// callback, when one is installed (the open editor installs it).
#include "editor/PreviewCallback.h"

inline void ReportPreview(int a, int b = 0, int c = 0, int d = 0, int e = 0)
{
    if (const PreviewCallback& report = GetPreviewCallback())
        report(a, b, c, d, e);
}
