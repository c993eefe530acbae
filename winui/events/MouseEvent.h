// The mouse event of controls and components: a handler told which one
// raised it, with which button, with which keys and buttons held, and where.
#pragma once

#include <bitset>
#include <functional>

enum TMouseButton { mbLeft, mbRight, mbMiddle };

// The keys and mouse buttons held during the event, one bit each.
enum TShiftFlag { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble, ShiftFlagCount };
using TShiftState = std::bitset<ShiftFlagCount>;

using TMouseEvent =
    std::function<void(void* sender, TMouseButton button, TShiftState shift, int x, int y)>;
