/*
 * Keeps the open editor in one replaceable slot that Set fills or clears and Get reads.
 */
#include "files/DispoEdLink.h"

#include "platform/OrgReplaceable.h"

namespace {
OrgReplaceable<DispoEdLink*> editor_;
} // namespace

DispoEdLink* GetDispoEdLink()
{
    return editor_.Find();
}

DispoEdLink* SetDispoEdLink(DispoEdLink* editor)
{
    return editor_.Set(editor);
}
