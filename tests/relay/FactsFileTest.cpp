// The facts file the build writes for the measuring tools says what the
// program compiles: the gate's level and every row of the format table, in
// order. The build reads them from the headers' text; this reads the file and
// holds it against the constants themselves.
#include "AudioFormats.h"
#include "mWavInOut.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Facts {
    std::vector<std::string> gates;   // every "gate" line's level
    std::vector<std::string> formats; // every "format" line, as written
};

Facts ReadFacts() {
    Facts facts;
    std::ifstream file(OSTRELLE_FACTS_FILE);
    EXPECT_TRUE(file) << "cannot read " << OSTRELLE_FACTS_FILE;
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "gate") {
            std::string level;
            words >> level;
            facts.gates.push_back(level);
        } else if (kind == "format") {
            facts.formats.push_back(line);
        } else {
            EXPECT_TRUE(kind.empty() || kind[0] == '#') << "a line of no known kind: " << line;
        }
    }
    return facts;
}

TEST(FactsFile, StatesTheGatesLevelOnce) {
    EXPECT_EQ(ReadFacts().gates, std::vector<std::string>{std::to_string(GateThreshold)});
}

TEST(FactsFile, ListsEveryRowOfTheFormatTableInOrder) {
    std::vector<std::string> want;
    for (std::size_t row = 0; row < AudioFormats.size(); ++row) {
        const TAudioFormat& f = AudioFormats[row];
        std::ostringstream line;
        line << "format " << row << ' ' << f.Channels << ' ' << f.SamplesPerSec << ' '
             << f.BitsPerSample << ' ' << f.Text;
        want.push_back(line.str());
    }
    EXPECT_EQ(ReadFacts().formats, want);
}

} // namespace
