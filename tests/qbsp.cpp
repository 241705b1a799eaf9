#include "qbsp.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace qbsp {

namespace fs = std::filesystem;

namespace {

std::string exe(Compiler c) {
    return std::string(QBSP_TOOLS) + (c == Compiler::id ? "/qbsp-id/qbsp" : "/qbsp-ericw/qbsp");
}

std::string read_file(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

void write_file(const fs::path& p, const std::string& bytes) {
    std::ofstream f(p, std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!f) throw std::runtime_error("cannot write " + p.string());
}

// Runs argv with both output streams sent to `log`, killed after `seconds`.
Result run(const std::vector<std::string>& args, const fs::path& log, unsigned seconds) {
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) _exit(127);
        dup2(fd, 1);
        dup2(fd, 2);
        close(fd);
        std::vector<std::string> copy = args;
        std::vector<char*> argv;
        for (std::string& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        // The alarm outlives exec: a compiler that hangs is killed by it.
        alarm(seconds);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    Result r;
    r.output = read_file(log);
    if (WIFEXITED(status)) r.code = WEXITSTATUS(status);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) r.timed_out = true;
    return r;
}

bool contains_nocase(const std::string& line, const std::string& word) {
    auto it = std::search(line.begin(), line.end(), word.begin(), word.end(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    });
    return it != line.end();
}

} // namespace

std::string unavailable(Compiler c) {
    const std::string path = exe(c);
    if (access(path.c_str(), X_OK) != 0) return path + " not found";
    fs::path log = fs::temp_directory_path() / ("brennik-qbsp-probe-" + std::to_string(getpid()));
    Result r = run({path}, log, 20);
    std::error_code ec;
    fs::remove(log, ec);
    if (r.output.find("error while loading shared libraries") != std::string::npos)
        return path + " cannot start (install libtbb12): " + r.output;
    if (r.output.find("qbsp") == std::string::npos) return path + " does not run: " + r.output;
    return "";
}

std::vector<std::string> textures(const std::string& map) {
    std::vector<std::string> names;
    std::istringstream in(map);
    std::string line;
    while (std::getline(in, line)) {
        std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] != '(') continue;
        std::size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 1));
        std::string name;
        if (rest >> name && std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    }
    return names;
}

std::string wad2(const std::vector<std::string>& names) {
    auto put32 = [](std::string& b, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    auto put_name = [](std::string& b, const std::string& n) {
        std::string s = n.substr(0, 15);
        s.resize(16, '\0');
        b += s;
    };
    constexpr std::uint32_t kSize = 16; // a 16 x 16 texture
    constexpr std::uint32_t kHeader = 40;
    std::string lumps, dir;
    std::uint32_t offset = 12;
    for (const std::string& n : names) {
        std::string lump;
        put_name(lump, n);
        put32(lump, kSize);
        put32(lump, kSize);
        std::uint32_t mip = kHeader;
        for (std::uint32_t level = 0; level < 4; ++level) {
            put32(lump, mip);
            mip += (kSize >> level) * (kSize >> level);
        }
        for (std::uint32_t level = 0; level < 4; ++level)
            lump.append((kSize >> level) * (kSize >> level), static_cast<char>(15));
        put32(dir, offset);
        put32(dir, static_cast<std::uint32_t>(lump.size()));
        put32(dir, static_cast<std::uint32_t>(lump.size()));
        dir += static_cast<char>(0x44); // miptex
        dir += '\0';                    // not compressed
        dir += std::string(2, '\0');
        put_name(dir, n);
        offset += static_cast<std::uint32_t>(lump.size());
        lumps += lump;
    }
    std::string b = "WAD2";
    put32(b, static_cast<std::uint32_t>(names.size()));
    put32(b, offset);
    return b + lumps + dir;
}

Result compile(Compiler c, const std::string& map, const std::string& name) {
    std::string tmpl = (fs::temp_directory_path() / "brennik-qbsp-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    const fs::path root = tmpl;
    const fs::path maps = root / "quake" / "id1" / "maps";
    fs::create_directories(maps);
    const std::string wad = wad2(textures(map));
    write_file(root / "quake" / "id1" / "gfx\\medieval.wad", wad); // id: beside gfx/
    write_file(maps / "gfx\\medieval.wad", wad);                   // ericw-tools: beside the map
    const fs::path map_file = maps / (name + ".map");
    const fs::path bsp_file = maps / (name + ".bsp");
    write_file(map_file, map);
    Result r = run({exe(c), map_file.string(), bsp_file.string()}, root / "output.txt", 120);
    r.bsp = fs::exists(bsp_file);
    std::error_code ec;
    fs::remove_all(root, ec);
    return r;
}

std::vector<std::string> problems(const std::string& output) {
    static const char* const kFaults[] = {"warning",          "error",           "leak",
                                          "no visible sides", "no normal",       "out of range",
                                          "empty space",      "couldn't create", "max_",
                                          "segmentation",     "name too long"};
    static const char* const kHarmless[] = {
        "Unrecognised string escape",   // the wad key's backslash
        "unable to find texture skip"}; // looked up by ericw-tools for every map
    std::vector<std::string> found;
    std::string line;
    std::istringstream in(output);
    while (std::getline(in, line)) {
        bool fault = std::any_of(std::begin(kFaults), std::end(kFaults),
                                 [&](const char* w) { return contains_nocase(line, w); });
        bool harmless = std::any_of(std::begin(kHarmless), std::end(kHarmless), [&](const char* w) {
            return line.find(w) != std::string::npos;
        });
        if (fault && !harmless) found.push_back(line);
    }
    return found;
}

std::string summary(const std::string& output, std::size_t lines) {
    std::vector<std::string> kept;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line))
        if (line.find_first_not_of(" \t\r") != std::string::npos) kept.push_back(line);
    std::string s;
    for (std::size_t i = kept.size() > lines ? kept.size() - lines : 0; i < kept.size(); ++i)
        s += kept[i] + "\n";
    return s;
}

} // namespace qbsp
