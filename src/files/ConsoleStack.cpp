/*
 * Builds the console's bottom-to-top drawing order from the organ file and works out what a single
 * control's redraw must paint again. The stack holds raw pointers to controls that the organ file
 * owns, so it is valid only while those controls live. PaintedAgainAbove scans that stack upward
 * from one control and collects each drawn control that touches the growing painted area.
 */
#include "files/ConsoleStack.h"

#include "combination/OrgPiston.h"
#include "combination/OrgRegSet.h"
#include "files/OrgFile.h"
#include "model/OrgControl.h"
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

// Works with any deleter, so each owning list can be stacked directly; empty slots are skipped.
template <typename T, typename D>
void StackAll(std::vector<OrgDispControl*>& stack, const std::vector<std::unique_ptr<T, D>>& items)
{
    for (const auto& item : items)
        if (item)
            stack.push_back(item.get());
}

// The comparisons are strict, so rectangles that only share an edge do not overlap: x 0 width 10
// against x 10 is false. An empty or negative size never overlaps anything.
bool Overlap(const OrgRect16& a, const OrgRect16& b)
{
    if (a.width <= 0 || a.height <= 0 || b.width <= 0 || b.height <= 0)
        return false;
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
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
    // Manual numbers are clamped to 0..6.
    const int first = std::max<int>(organ.FirstManual, 0);
    const int last = std::min<int>(organ.LastManual, 6);
    // Every keyboard goes below every manual's controls, so a stop placed over another manual's
    // keyboard still draws above it.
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

std::vector<OrgDispControl*>
PaintedAgainAbove(const std::vector<OrgDispControl*>& stack, const OrgDispControl& control,
                  const std::function<bool(const OrgDispControl&)>& drawn)
{
    std::vector<OrgDispControl*> painted;
    // A control not in the stack has nothing above it to paint again.
    const auto at = std::find(stack.begin(), stack.end(), &control);
    if (at == stack.end())
        return painted;
    // The painted area as the rectangles it is made of: their bounding box
    // would take in controls that nothing painted over.
    std::vector<OrgRect16> area{control.GetRect()};
    for (auto above = std::next(at); above != stack.end(); ++above) {
        if (*above == nullptr || !drawn(**above))
            continue;
        const OrgRect16 r = (*above)->GetRect();
        // A control is chained in through others: if A overlaps the control and B overlaps only A,
        // then B is painted again too, because redrawing A covers part of B.
        if (std::any_of(area.begin(), area.end(),
                        [&r](const OrgRect16& part) { return Overlap(part, r); })) {
            painted.push_back(*above);
            area.push_back(r);
        }
    }
    return painted;
}
