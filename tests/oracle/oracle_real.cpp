// Every 3DS file of the assimp-testmodels package, converted by brennik
// and compared byte for byte with what the oracle derives from the file.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e.h"
#include "oracle/oracle.h"
#include "read_file.h"

namespace {

bool ends_with_3ds(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    });
    return s.size() >= 4 && s.compare(s.size() - 4, 4, ".3ds") == 0;
}

// A file without an extension whose first chunk is a complete outermost
// scene chunk covering the whole file: scene content under another name.
bool is_unnamed_scene(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    if (path.find('.', slash == std::string::npos ? 0 : slash) != std::string::npos) return false;
    std::string b = fx::read_file_if(path).value_or("");
    if (b.size() < 6 || b[0] != 0x4D || b[1] != 0x4D) return false;
    auto u = [&](std::size_t i) {
        return static_cast<std::size_t>(static_cast<unsigned char>(b[i]));
    };
    std::size_t length = u(2) | u(3) << 8 | u(4) << 16 | u(5) << 24;
    return length == b.size();
}

// The package's files, from its file list.
std::vector<std::string> package_files() {
    std::vector<std::string> files;
    std::FILE* p = popen("dpkg -L assimp-testmodels 2>/dev/null", "r");
    if (p == nullptr) return files;
    char line[4096];
    while (std::fgets(line, sizeof line, p) != nullptr) {
        std::string s(line);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
        if (std::filesystem::is_regular_file(s) && (ends_with_3ds(s) || is_unnamed_scene(s)))
            files.push_back(s);
    }
    pclose(p);
    std::sort(files.begin(), files.end());
    return files;
}

// Files on which brennik must stop with an error, checked by hand against
// the file's bytes: the oracle must predict the same failure.
struct KnownFailure {
    const char* suffix; // end of the package path
    const char* out;    // standard output
};
const KnownFailure kKnownFailures[] = {
    // Zero bytes: no outermost chunk at all.
    {"/invalid/empty.3ds", "\nConverting--\n\nError: Input file is not a 3DS file--\n"},
};

std::optional<KnownFailure> known_failure(const std::string& path) {
    for (const KnownFailure& k : kKnownFailures) {
        std::string s = k.suffix;
        if (path.size() >= s.size() && path.compare(path.size() - s.size(), s.size(), s) == 0)
            return k;
    }
    return std::nullopt;
}

class RealFile : public testing::TestWithParam<std::string> {};

TEST_P(RealFile, MatchesOracle) {
    const std::string& path = GetParam();
    if (path.empty())
        GTEST_SKIP() << "assimp-testmodels is not installed: no scene files to check "
                        "(apt-get install -y assimp-testmodels)";
    std::string bytes = fx::read_file(path);
    oracle::Prediction p = oracle::predict(bytes);
    ASSERT_TRUE(p.modelled) << path << ": " << p.why;
    const oracle::Expected& want = p.expected;

    if (auto k = known_failure(path)) {
        EXPECT_EQ(want.code, 1) << "the oracle should predict the failure";
        EXPECT_EQ(want.out, k->out);
    } else {
        EXPECT_EQ(want.code, 0) << path << " should convert: " << want.out;
    }

    e2e::TempDir dir;
    dir.write("in.3ds", bytes);
    e2e::Run run = e2e::run_brennik(dir, {"in.3ds"});
    EXPECT_EQ(run.code, want.code);
    EXPECT_EQ(run.out, want.out);
    EXPECT_EQ(dir.read("in.ent"), std::optional<std::string>(want.ent)) << "main file";
    EXPECT_EQ(dir.read("in.map"), std::optional<std::string>(want.map)) << "include file";
}

std::vector<std::string> real_files() {
    std::vector<std::string> files = package_files();
    if (files.empty()) files.push_back(""); // one skipped case says why
    return files;
}

std::string case_name(const testing::TestParamInfo<std::string>& info) {
    if (info.param.empty()) return "skipped_needs_assimp_testmodels";
    std::string dir = info.param.substr(0, info.param.find_last_of('/'));
    std::string name = dir.substr(dir.find_last_of('/') + 1) + "_" +
                       info.param.substr(info.param.find_last_of('/') + 1);
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(AssimpTestModels, RealFile, testing::ValuesIn(real_files()), case_name);

} // namespace
