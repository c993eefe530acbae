// The probes and tests print a wave-interface result by its name.
#include "WaveResultText.h"

#include <gtest/gtest.h>

namespace {

struct Named {
    MMRESULT code;
    const char* text;
};

class WaveResultTextTest : public ::testing::TestWithParam<Named> {};

TEST_P(WaveResultTextTest, NamesTheCodeAndGivesItsNumber) {
    EXPECT_EQ(WaveResultText(GetParam().code), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, WaveResultTextTest,
    ::testing::Values(Named{0, "MMSYSERR_NOERROR (0)"}, Named{1, "MMSYSERR_ERROR (1)"},
                      Named{2, "MMSYSERR_BADDEVICEID (2)"}, Named{5, "MMSYSERR_INVALHANDLE (5)"},
                      Named{6, "MMSYSERR_NODRIVER (6)"}, Named{7, "MMSYSERR_NOMEM (7)"},
                      Named{11, "MMSYSERR_INVALPARAM (11)"}, Named{32, "WAVERR_BADFORMAT (32)"},
                      Named{33, "WAVERR_STILLPLAYING (33)"}, Named{34, "WAVERR_UNPREPARED (34)"},
                      Named{12345, "unknown result 12345"}));

#ifdef _WIN32
// Windows answers with more codes than the host stand-ins give.
INSTANTIATE_TEST_SUITE_P(
    WindowsOnly, WaveResultTextTest,
    ::testing::Values(Named{3, "MMSYSERR_NOTENABLED (3)"}, Named{4, "MMSYSERR_ALLOCATED (4)"},
                      Named{8, "MMSYSERR_NOTSUPPORTED (8)"}, Named{9, "MMSYSERR_BADERRNUM (9)"},
                      Named{10, "MMSYSERR_INVALFLAG (10)"}, Named{12, "MMSYSERR_HANDLEBUSY (12)"},
                      Named{13, "MMSYSERR_INVALIDALIAS (13)"},
                      Named{20, "MMSYSERR_NODRIVERCB (20)"}, Named{21, "MMSYSERR_MOREDATA (21)"},
                      Named{35, "WAVERR_SYNC (35)"}));
#endif

} // namespace
