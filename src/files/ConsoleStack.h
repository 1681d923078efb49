#pragma once
// How the console stacks the organ's controls. Where two controls overlap,
// the one later in the stack is drawn over the earlier one and is the one a
// click there reaches: the console panel draws, redraws and hit-tests by this
// one order, and the disposition editor reads from it which cells are taken.
#include <functional>
#include <vector>

class OrgDispControl;
class OrgFile;

// Bottom first: the labels (part of the console's background), the manuals
// (their keyboards), per manual its stops, couplers and divisionals, then the
// tremulants, the divisional couplers, the general-clear and the
// main-registration general, the generals, the fix generals, the reversible
// pistons, the bass and the discant coupler, the locker (when the organ has
// one), the sostenuto coupler, the crescendo inhibitor, the add and the
// subtract collectives and last the enclosures. Hidden controls are listed
// too; whether a control shows is its own to say.
std::vector<OrgDispControl*> ConsoleStack(OrgFile& organ);

// What a redraw of `control` alone must paint again over it so that the
// picture stays as the whole console draws it: the controls above it in
// `stack` that `drawn` accepts and that overlap the area painted so far,
// bottom first. That area is the control's rectangle and grows by each one
// painted again, since each covers part of what lay above it.
std::vector<OrgDispControl*>
PaintedAgainAbove(const std::vector<OrgDispControl*>& stack, const OrgDispControl& control,
                  const std::function<bool(const OrgDispControl&)>& drawn);
