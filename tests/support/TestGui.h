#pragma once
// Tests that draw, measure text or open windows need the GUI, which the test main
// starts only for test suites whose names end in "Gui" (or for a whole test
// program run at once). Such tests check TestHasGui() and fail without it.
#include "support/TestNeeds.h"

bool TestHasGui();

// Why the running test cannot have the GUI, empty when it has it: its suite's
// name breaks the rule above (alone it would get no GUI), or there is no
// display.
std::string TestGuiMissing();

#define PELMORA_REQUIRE_GUI() PELMORA_NEEDS(TestGuiMissing().empty(), TestGuiMissing())
