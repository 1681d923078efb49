#include "files/DispoEdSeam.h"

#include "platform/OrgReplaceable.h"

namespace {
OrgReplaceable<DispoEdSeam*> editor_;
} // namespace

DispoEdSeam* GetDispoEdSeam()
{
    return editor_.Find();
}

DispoEdSeam* SetDispoEdSeam(DispoEdSeam* editor)
{
    return editor_.Set(editor);
}
