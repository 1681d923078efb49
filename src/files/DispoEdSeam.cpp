/*
 * Keeps one plain pointer to the open editor seam; the setter sets it and the reset hook nulls it.
 */
#include "files/DispoEdSeam.h"

#include "foundation/OrgGlobals.h"

namespace {
DispoEdSeam* openEditor = nullptr;
const OrgResetHook resetEditor([] { openEditor = nullptr; });
} // namespace

DispoEdSeam* GetDispoEdSeam()
{
    return openEditor;
}

void SetDispoEdSeam(DispoEdSeam* editor)
{
    openEditor = editor;
}
