// The plain event of controls and components: a handler told only which one
// raised it.
#pragma once

#include <functional>

using TNotifyEvent = std::function<void(void* sender)>;
