/*
 * Walks the playback device numbers in order; after a failed name query, later items sit below
 * their device number.
 */
#include "DeviceList.h"

#include "CodePageText.h"
#include "mWavInOut.h"

std::vector<std::string> PlaybackDeviceList() {
    std::vector<std::string> list;
    const UINT count = waveOutGetNumDevs();
    for (UINT id = 0; id < count; ++id) {
        WideString name;
        if (NameOf(TWaveDirection::Out, id, name))
            list.push_back(DeviceListName(name));
    }
    return list;
}
