/*
 * Holds one function pointer; FindMainWindow calls it on each request, SetMainWindowFinder swaps
 * it and returns the previous one.
 */
#include "foundation/OrgMainWindow.h"

#include <utility>

namespace {

OrgMainWindowFinder finder_ = nullptr;

} // namespace

wxWindow* FindMainWindow()
{
    return finder_ != nullptr ? finder_() : nullptr;
}

OrgMainWindowFinder SetMainWindowFinder(OrgMainWindowFinder finder)
{
    return std::exchange(finder_, finder);
}
