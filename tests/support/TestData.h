// Helpers shared by the test suites: fixture files and running the built executable.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hid/TextNotation.h"

namespace quorvia::testing {

inline std::string dataPath(const std::string& name) { return std::string(QUORVIA_TEST_DATA) + "/" + name; }

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Bytes of a hex fixture in tests/data, read the way the tools read hex files.
inline std::vector<std::uint8_t> fixtureBytes(const std::string& name) { return hexBytes(readFile(dataPath(name))); }

// Every report-descriptor fixture in tests/data, by file name, sorted.
inline std::vector<std::string> fixtureNames() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(QUORVIA_TEST_DATA)) {
        const std::string name = entry.path().filename().string();
        if (name.ends_with(".rdesc.hex")) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace quorvia::testing
