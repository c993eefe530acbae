// The playback devices as the window's device list shows them.
#pragma once

#include <string>
#include <vector>

// DeviceListName of every playback device whose name can be read, in
// device-number order. A device left out shifts no other, since a device is
// found by its name, not its place.
std::vector<std::string> PlaybackDeviceList();
