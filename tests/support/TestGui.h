#pragma once
// Tests that draw, measure text or open windows need the GUI, which the test main
// starts only for test suites whose names end in "Gui" (or for a whole test
// program run at once). Such tests check TestHasGui() and skip without it.
bool TestHasGui();

#define PELMORA_REQUIRE_GUI()                                                          \
    do {                                                                               \
        if (!TestHasGui())                                                             \
            GTEST_SKIP() << "needs the GUI: run under a display, in a suite named *Gui"; \
    } while (0)
