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
