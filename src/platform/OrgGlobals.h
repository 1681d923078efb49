#pragma once
// The program keeps a few global objects (the key form, the settings store, the
// organ model, the prompt and the clock). Each source file that owns one
// registers how to put it back to its start-up state, so that every test starts
// from the same state: the test harness calls ResetGlobalState() before each test.
#include <functional>

class OrgResetHook {
public:
    // Registers `reset`; meant for namespace-scope objects, which register
    // during static initialisation.
    explicit OrgResetHook(std::function<void()> reset);
};

// Calls every registered reset, in registration order.
void ResetGlobalState();
