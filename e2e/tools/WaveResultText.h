// The readable name of a wave-interface result code, for the probes and tests
// that print one: "MMSYSERR_BADDEVICEID (2)". The program itself prints
// nothing; it fails silently where its behaviour says so.
#pragma once

#include "WinApi.h"

#include <string>

inline std::string WaveResultText(MMRESULT result) {
    struct Named {
        MMRESULT code;
        const char* name;
    };
    // The codes the wave and timer functions answer with. The host stand-ins
    // define those they can give; Windows has them all.
    static constexpr Named Names[] = {
        {MMSYSERR_NOERROR, "MMSYSERR_NOERROR"},
        {MMSYSERR_ERROR, "MMSYSERR_ERROR"},
        {MMSYSERR_BADDEVICEID, "MMSYSERR_BADDEVICEID"},
        {MMSYSERR_INVALHANDLE, "MMSYSERR_INVALHANDLE"},
        {MMSYSERR_NODRIVER, "MMSYSERR_NODRIVER"},
        {MMSYSERR_NOMEM, "MMSYSERR_NOMEM"},
        {MMSYSERR_INVALPARAM, "MMSYSERR_INVALPARAM"},
        {WAVERR_BADFORMAT, "WAVERR_BADFORMAT"},
        {WAVERR_STILLPLAYING, "WAVERR_STILLPLAYING"},
        {WAVERR_UNPREPARED, "WAVERR_UNPREPARED"},
#ifdef _WIN32
        {MMSYSERR_NOTENABLED, "MMSYSERR_NOTENABLED"},
        {MMSYSERR_ALLOCATED, "MMSYSERR_ALLOCATED"},
        {MMSYSERR_NOTSUPPORTED, "MMSYSERR_NOTSUPPORTED"},
        {MMSYSERR_BADERRNUM, "MMSYSERR_BADERRNUM"},
        {MMSYSERR_INVALFLAG, "MMSYSERR_INVALFLAG"},
        {MMSYSERR_HANDLEBUSY, "MMSYSERR_HANDLEBUSY"},
        {MMSYSERR_INVALIDALIAS, "MMSYSERR_INVALIDALIAS"},
        {MMSYSERR_NODRIVERCB, "MMSYSERR_NODRIVERCB"},
        {MMSYSERR_MOREDATA, "MMSYSERR_MOREDATA"},
        {WAVERR_SYNC, "WAVERR_SYNC"},
#endif
    };
    for (const Named& named : Names) {
        if (named.code == result)
            return std::string(named.name) + " (" + std::to_string(result) + ")";
    }
    return "unknown result " + std::to_string(result);
}
