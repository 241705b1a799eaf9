// libFuzzer target: one whole conversion of the fuzzer's bytes, in-process.
//
// The bytes become the scene file in.3ds of a temporary directory that this
// process owns; the run writes in.ent and in.map beside it. After each run
// the target checks what every run must leave:
//   - the exit code is 0 or 1;
//   - the scene file still holds exactly the fuzzer's bytes;
//   - no file other than the scene file and the two outputs exists;
//   - the main file starts with the intro "}\n" and ends with a complete
//     entity, and the include file is empty or holds the world opening and
//     complete brushes (none, where every brush went to a brush entity):
//     each object's text is whole before the next is read.
// A broken rule stops the fuzzer with a trap, so it keeps the input.
// Standard output goes to /dev/null unless BRENNIK_FUZZ_STDOUT is set.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "kaldor/kaldor.h"

namespace {

std::string dir;
std::string in_path;
std::string ent_path;
std::string map_path;

void remove_dir() {
    std::remove(in_path.c_str());
    std::remove(ent_path.c_str());
    std::remove(map_path.c_str());
    rmdir(dir.c_str());
}

void broken(const char* rule) {
    std::fprintf(stderr, "brennik_fuzz: %s\n", rule);
    __builtin_trap();
}

bool write_file(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

std::string read_file(const std::string& path) {
    std::string got;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return got;
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) got.append(buf, n);
    std::fclose(f);
    return got;
}

bool same_content(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::string got = read_file(path);
    return got.size() == size && (size == 0 || std::memcmp(got.data(), data, size) == 0);
}

bool starts_with(const std::string& s, std::string_view head) {
    return s.size() >= head.size() && s.compare(0, head.size(), head) == 0;
}
bool ends_with(const std::string& s, std::string_view tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The outputs exist once the scene file has opened, which it always does
// here.
bool whole_outputs() {
    std::string ent = read_file(ent_path);
    if (!starts_with(ent, "}\n") || !ends_with(ent, "}\n")) return false;
    std::string map = read_file(map_path);
    constexpr std::string_view world =
        "{\n\"classname\" \"worldspawn\"\n\"wad\" \"gfx\\medieval.wad\"\n";
    return map.empty() || map == world || (starts_with(map, world) && ends_with(map, "\n}\n"));
}

// Only the scene file and the two outputs may be in the directory.
bool only_known_files() {
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return false;
    bool ok = true;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name != "." && name != ".." && name != "in.3ds" && name != "in.ent" && name != "in.map")
            ok = false;
    }
    closedir(d);
    return ok;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    // The options word would change every run; the fuzzer drives the file.
    unsetenv("KALDOR");
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/brennik_fuzz.XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("brennik_fuzz: mkdtemp");
        std::abort();
    }
    dir = pattern;
    in_path = dir + "/in.3ds";
    ent_path = dir + "/in.ent";
    map_path = dir + "/in.map";
    std::atexit(remove_dir);
    if (std::getenv("BRENNIK_FUZZ_STDOUT") == nullptr) {
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            std::fflush(stdout);
            dup2(null, STDOUT_FILENO);
            close(null);
        }
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::remove(ent_path.c_str());
    std::remove(map_path.c_str());
    if (!write_file(in_path, data, size)) {
        std::perror("brennik_fuzz: writing the scene file");
        std::abort();
    }
    const char* argv[] = {"brennik", in_path.c_str(), nullptr};
    int code = kaldor::run(2, argv);
    if (code != 0 && code != 1) broken("exit code other than 0 or 1");
    if (!same_content(in_path, data, size)) broken("the scene file was changed");
    if (!only_known_files()) broken("a file other than the two outputs was written");
    if (!whole_outputs()) broken("an output file ends inside an entity or a brush");
    return 0;
}
