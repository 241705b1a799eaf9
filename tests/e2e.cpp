#include "e2e.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

namespace e2e {

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "brennik-e2e-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

void TempDir::write(const std::string& name, const std::string& bytes) const {
    std::ofstream f(file(name), std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!f) throw std::runtime_error("cannot write " + file(name));
}

std::optional<std::string> TempDir::read(const std::string& name) const {
    std::ifstream f(file(name), std::ios::binary);
    if (!f) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(f), {});
}

Run run_brennik(const TempDir& dir, const std::vector<std::string>& args,
                const std::optional<std::string>& kaldor) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        if (chdir(dir.path().c_str()) != 0) _exit(127);
        if (kaldor)
            setenv("KALDOR", kaldor->c_str(), 1);
        else
            unsetenv("KALDOR");
        std::vector<char*> argv;
        std::string exe = BRENNIK_EXE;
        argv.push_back(exe.data());
        std::vector<std::string> copy = args;
        for (std::string& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(exe.c_str(), argv.data());
        _exit(127);
    }
    close(fds[1]);
    Run r;
    char buf[4096];
    for (;;) {
        ssize_t n = read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        r.out.append(buf, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

void check_case(const Case& c) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    for (const auto& [name, bytes] : c.files) {
        fs::create_directories(fs::path(dir.file(name)).parent_path());
        dir.write(name, bytes);
    }
    Run r = run_brennik(dir, c.args, c.kaldor);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.out, c.out);
    std::set<std::string> checked;
    for (const FileCheck& fc : c.checks) {
        checked.insert(fc.name);
        std::optional<std::string> got = dir.read(fc.name);
        if (fc.kind == FileCheck::Absent) {
            EXPECT_FALSE(got.has_value()) << fc.name << " should not exist";
        } else if (!got) {
            ADD_FAILURE() << fc.name << " is missing";
        } else {
            EXPECT_EQ(*got, fc.content) << "in " << fc.name;
        }
    }
    for (const auto& [name, bytes] : c.files) {
        if (checked.count(name) != 0) continue;
        EXPECT_EQ(dir.read(name), std::optional<std::string>(bytes)) << name << " changed";
    }
}

} // namespace e2e
