/*
 * Makes the loaders' progress through the installed test factory first, else the real one, else
 * none; each setter answers the factory it replaces.
 */
#include "files/OrgLoadProgress.h"

#include "platform/OrgReplaceable.h"

#include <utility>

namespace {

OrgReplaceable<OrgProgressFactory> factory_;
// The program's own dialog, kept across the resets between tests.
OrgProgressFactory realFactory_;

} // namespace

std::unique_ptr<OrgLoadProgress> MakeLoadProgress(const wxString& title, const wxString& message,
                                                  int maximum, wxWindow* parent)
{
    // An empty function tests false, so clearing the test factory falls back to the real one.
    if (const OrgProgressFactory& factory = factory_.Get())
        return factory(title, message, maximum, parent);
    if (realFactory_)
        return realFactory_(title, message, maximum, parent);
    return nullptr;
}

OrgProgressFactory SetOrgProgressFactory(OrgProgressFactory factory)
{
    return factory_.Set(std::move(factory));
}

OrgProgressFactory SetRealProgressFactory(OrgProgressFactory factory)
{
    // std::exchange stores the new factory and returns the old one in one step.
    return std::exchange(realFactory_, std::move(factory));
}
