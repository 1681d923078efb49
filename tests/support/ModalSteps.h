#pragma once
// Drives a modal dialog from a test: the steps run one after another inside
// the next modal loop, each queued with CallAfter once the previous one has
// run, so that the dialog handles the events of one step before the next.
// The last step ends the loop (a click on OK, EndModal).
#include <functional>
#include <vector>

void QueueModalSteps(std::vector<std::function<void()>> steps);
