#pragma once
// The one program-wide callback through which every value dialog of the editor
// reports its current value (five integers whose meaning depends on the edited
// kind) while it is open. The open disposition editor installs the handler
// that writes the value into the organ and redraws; until then it is empty.
#include <functional>

using PreviewCallback = std::function<void(int, int, int, int, int)>;

const PreviewCallback& GetPreviewCallback();
// Installs `callback` and answers the one installed before.
PreviewCallback SetPreviewCallback(PreviewCallback callback);
// What a value dialog calls: hands the values to the installed callback;
// nothing while none is installed.
void ReportPreview(int a, int b = 0, int c = 0, int d = 0, int e = 0);
