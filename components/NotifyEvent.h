// The plain event of the components: a handler told only which component
// raised it.
#pragma once

#include <functional>

using TNotifyEvent = std::function<void(void* sender)>;
