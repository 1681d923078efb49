#pragma once
// The demo organ for a test: a copy of the one the build generated once
// (tests/demo-organ in the build folder), which is what the generator writes,
// file for file. Generating it under the sanitizers takes most of a demo
// test's time; copying takes a moment. Where the build has none, it is
// generated here.
#include "DemoOrgan.h"

#include <string>

testdata::DemoOrganResult CopyDemoOrgan(const std::string& folder);
