// The whole of a file's bytes, for the tests that read what a run wrote or
// what a generator committed.
#pragma once

#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>

namespace fx {

// The file's bytes, or nullopt when it cannot be opened.
inline std::optional<std::string> read_file_if(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// The file's bytes; a file that cannot be opened is an error of the test.
inline std::string read_file(const std::string& path) {
    std::optional<std::string> bytes = read_file_if(path);
    if (!bytes) throw std::runtime_error("cannot read " + path);
    return *bytes;
}

} // namespace fx
