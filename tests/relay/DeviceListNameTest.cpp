// What the device list shows for each playback device, and what choosing that
// entry opens: the list text goes to StartRelay exactly as the settings window
// hands it on. The host's code page is ISO 8859-1, UTF-8 or the Japanese
// double-byte code page 932.
#include "CodePageText.h"
#include "DeviceList.h"
#include "HostText.h"
#include "Relay.h"
#include "RelayFixture.h"

#include <cctype>
#include <optional>
#include <span>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr UINT Latin1 = 28591;
constexpr UINT ShiftJis = 932;

// The playback devices, in device-number order. "Cafe" is the best-fit
// spelling of both "Cafė" and "Ĉafe"; a driver that cut a name in the middle
// of a surrogate pair leaves a lone surrogate at its end. The wave interface
// cuts a name at its field's 32 code units: the 33 of 31 letters and a note
// (a surrogate pair) lose the note's second half; 30 letters and the note
// fill the field exactly.
const std::u16string ThirtyOne(31, u'a');
const std::u16string Devices[] = {u"Speakers",
                                  u"A",
                                  u"Caf\u00e9",
                                  u"Cafe",
                                  u"Caf\u0117",
                                  u"\u0108afe",
                                  u"Speakers \xD83C",
                                  ThirtyOne + u"\U0001F3B5",
                                  ThirtyOne.substr(1) + u"\U0001F3B5"};

struct ListCase {
    const char* what;
    UINT codePage;
    int device;                // index in Devices
    std::string listed;        // the list's text, in the code page's bytes
    std::optional<UINT> opens; // the device that choosing the entry opens
};

void PrintTo(const ListCase& c, std::ostream* out) {
    *out << c.what;
}

const std::string Note = UncarriedNameNote;

const ListCase Cases[] = {
    {"plain name", Latin1, 0, "Speakers", 0u},
    {"one-character name", Latin1, 1, "A", 1u},
    {"accented letter the code page has", Latin1, 2, "Caf\xE9", 2u},
    {"letter the code page lacks: no best fit", Latin1, 4, "Caf? " + Note, std::nullopt},
    {"capital the code page lacks: no best fit", Latin1, 5, "?afe " + Note, std::nullopt},
    {"lone surrogate", Latin1, 6, "Speakers ? " + Note, std::nullopt},
    {"a pair cut by the field: whole letters only", Latin1, 7, std::string(31, 'a'), 7u},
    {"UTF-8: plain name", CP_UTF8, 0, "Speakers", 0u},
    {"UTF-8: one-character name", CP_UTF8, 1, "A", 1u},
    {"UTF-8: carries every letter", CP_UTF8, 4, "Caf\xC4\x97", 4u},
    {"UTF-8: a lone surrogate fails to convert", CP_UTF8, 6, Note, std::nullopt},
    {"UTF-8: a pair cut by the field: whole letters only", CP_UTF8, 7, std::string(31, 'a'), 7u},
    {"UTF-8: a pair that fills the field is carried", CP_UTF8, 8,
     std::string(30, 'a') + "\xF0\x9F\x8E\xB5", 8u},
};

// Lists the devices, checks the entry of the case's device and starts the
// relay on it as the settings window would.
class ListNameFixture : public RelayTest {
protected:
    THiResTimer pumpTimer_;
    void TearDown() override {
        HostUseCodePage(Latin1);
        RelayTest::TearDown();
    }

    void ExpectListedNameOpens(const ListCase& c, std::span<const std::u16string> devices) {
        HostUseCodePage(c.codePage);
        sim::AddDevice(sim::Direction::In, u"Microphone");
        for (const std::u16string& name : devices)
            sim::AddDevice(sim::Direction::Out, name);

        const std::vector<std::string> list = PlaybackDeviceList();
        ASSERT_EQ(list.size(), devices.size());
        const std::string& listed = list[c.device];
        EXPECT_EQ(listed, c.listed);

        StartRelay(pumpTimer_, listed, 3);
        if (c.opens) {
            EXPECT_EQ(WaveOutState, stOpen);
            EXPECT_EQ(sim::OpenedDevice(sim::Direction::Out), *c.opens);
            EXPECT_TRUE(sim::IsOpen(sim::Direction::In)) << "the relay records for it";
        } else {
            EXPECT_EQ(WaveOutState, stAttempted);
            EXPECT_EQ(sim::OpenCount(sim::Direction::Out), 0)
                << "opened device " << sim::OpenedDevice(sim::Direction::Out);
            EXPECT_EQ(sim::OpenCount(sim::Direction::In), 0);
        }
        StopRelay(pumpTimer_);
    }
};

class DeviceListNameTest : public ListNameFixture,
                           public ::testing::WithParamInterface<ListCase> {};

TEST_P(DeviceListNameTest, ListedNameOpensThatDeviceOrNone) {
    ExpectListedNameOpens(GetParam(), Devices);
}

INSTANTIATE_TEST_SUITE_P(Names, DeviceListNameTest, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<ListCase>& param) {
                             std::string name;
                             for (const char* p = param.param.what; *p != 0; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// In code page 932 a character is one byte or two: a name of 31 characters
// may be 62 bytes, and one the wave interface cut at its field still lists
// and opens whole characters. The names: the usual Japanese name of a
// speaker, longer than the field; 31 and 32 katakana; a name 932 lacks a
// letter of.
const std::u16string Aiueo = u"\u30a2\u30a4\u30a6\u30a8\u30aa"; // アイウエオ
const std::string AiueoBytes = "\x83\x41\x83\x43\x83\x45\x83\x47\x83\x49";
template <typename Text> Text Repeated(const Text& text, int times) {
    Text all;
    for (int i = 0; i < times; ++i)
        all += text;
    return all;
}

const std::u16string DoubleByteDevices[] = {
    u"\u30b9\u30d4\u30fc\u30ab\u30fc (Realtek High Definition Audio)", // スピーカー (…)
    Repeated(Aiueo, 6) + u"\u30a2", Repeated(Aiueo, 6) + u"\u30a2\u30a2",
    u"\u30bd\u8868 (\u00a5)", // ソ表 (¥): the yen sign has no exact form in 932
};

const ListCase DoubleByteCases[] = {
    {"a name the field cut, in its first 32 characters", ShiftJis, 0,
     "\x83\x58\x83\x73\x81\x5b\x83\x4a\x81\x5b (Realtek High Definition A", 0u},
    {"31 characters in 62 bytes", ShiftJis, 1, Repeated(AiueoBytes, 6) + "\x83\x41", 1u},
    {"32 characters in 64 bytes", ShiftJis, 2, Repeated(AiueoBytes, 6) + "\x83\x41\x83\x41", 2u},
    {"a letter 932 lacks: no best fit", ShiftJis, 3, "\x83\x5c\x95\x5c (?) " + Note, std::nullopt},
};

class DoubleByteDeviceListName : public ListNameFixture {};

TEST_F(DoubleByteDeviceListName, ListedNameOpensThatDeviceOrNone) {
    for (const ListCase& c : DoubleByteCases) {
        SCOPED_TRACE(c.what);
        ResetAll();
        ExpectListedNameOpens(c, DoubleByteDevices);
    }
}

// The uncarried entry stays longer than any product name, however short the
// name, so no device of any name can answer to it.
TEST(DeviceListName, AnUncarriedEntryIsLongerThanAnyProductName) {
    for (const char16_t* name : {u"\u0117", u"\u0117\u0117\u0117\u0117\u0117\u0117\u0117\u0117"}) {
        const std::string listed = DeviceListName(WideString(name));
        EXPECT_GT(AnsiToWide(listed).size(), MAXPNAMELEN) << listed;
    }
}

// An empty product name is carried exactly (nothing to lose), so the list
// shows an empty entry, not the note of a name the code page lacks; the
// conversion answers the same whether or not it is asked to tell.
TEST(DeviceListName, AnEmptyProductNameIsCarriedAndListedEmpty) {
    for (const UINT codePage : {Latin1, static_cast<UINT>(CP_UTF8)}) {
        SCOPED_TRACE(codePage);
        HostUseCodePage(codePage);
        bool carried = false;
        EXPECT_EQ(WideToAnsi(WideString(), &carried), "");
        EXPECT_TRUE(carried);
        EXPECT_EQ(WideToAnsi(WideString()), "");
        EXPECT_EQ(WideToAnsi(WideString(u"Speakers")), "Speakers");
        EXPECT_EQ(DeviceListName(WideString()), "");
    }
    HostUseCodePage(Latin1);
}

} // namespace
