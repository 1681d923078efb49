#pragma once
// For tests of code that must never wait for ever: runs the work on a thread
// and answers whether it ended within ten seconds. When it did not, each FIFO
// in `fifos` is opened at both ends once, which lets a blocked open or read
// go, so that the test fails instead of hanging; work that still does not
// end (a read without end) stops the test program with a message.
#include <functional>
#include <string>
#include <vector>

bool EndsSoon(const std::function<void()>& work, const std::vector<std::string>& fifos = {});
