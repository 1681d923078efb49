#include "files/ConsoleStack.h"

#include "combination/OrgPiston.h"
#include "combination/OrgRegSet.h"
#include "files/OrgFile.h"
#include "model/OrgCoupler.h"
#include "model/OrgCrescInhib.h"
#include "model/OrgDivisionalCoupler.h"
#include "model/OrgEnclosure.h"
#include "model/OrgLabel.h"
#include "model/OrgLocker.h"
#include "model/OrgStop.h"
#include "model/OrgTremulant.h"
#include "model/SostenutoCpl.h"

#include <algorithm>
#include <memory>

namespace {

template <typename T, typename D>
void StackAll(std::vector<OrgDispControl*>& stack, const std::vector<std::unique_ptr<T, D>>& items)
{
    for (const auto& item : items)
        if (item)
            stack.push_back(item.get());
}

void StackIf(std::vector<OrgDispControl*>& stack, OrgDispControl* control)
{
    if (control != nullptr)
        stack.push_back(control);
}

} // namespace

std::vector<OrgDispControl*> ConsoleStack(OrgFile& organ)
{
    std::vector<OrgDispControl*> stack;
    stack.reserve(256);
    StackAll(stack, organ.Labels);
    const int first = std::max<int>(organ.FirstManual, 0);
    const int last = std::min<int>(organ.LastManual, 6);
    for (int i = first; i <= last; ++i)
        stack.push_back(&organ.Manuals[i]);
    for (int i = first; i <= last; ++i) {
        const OrgManual& manual = organ.Manuals[i];
        StackAll(stack, manual.stops);
        StackAll(stack, manual.couplers);
        StackAll(stack, manual.divisionals);
    }
    StackAll(stack, organ.Tremulants);
    StackAll(stack, organ.DivisionalCouplers);
    StackIf(stack, organ.GeneralClear.get());
    StackIf(stack, organ.GeneralMain.get());
    StackAll(stack, organ.Generals);
    StackAll(stack, organ.FixGenerals);
    StackAll(stack, organ.Pistons);
    StackIf(stack, organ.BassCoupler.get());
    StackIf(stack, organ.DiscantCoupler.get());
    if (organ.HasLocker)
        StackIf(stack, organ.Locker.get());
    StackIf(stack, organ.Sostenuto.get());
    StackIf(stack, organ.CrescendoInhibitor.get());
    StackAll(stack, organ.CollAdd);
    StackAll(stack, organ.CollSub);
    StackAll(stack, organ.Enclosures);
    return stack;
}
