#pragma once
// The reset registry sits in the platform layer, whose own globals register
// with it too; everything above keeps including it from here.
#include "platform/OrgGlobals.h"
