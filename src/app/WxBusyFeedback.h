#pragma once
// The busy cursor and the input block of the engine's waits, as wxWidgets
// shows them. Start-up installs it with SetBusyFeedback.
#include "platform/BusyFeedback.h"

BusyFeedback& WxBusyFeedback();
