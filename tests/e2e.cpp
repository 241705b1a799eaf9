/*
 * Turns a table row into a process run and GoogleTest checks. check_all sets a CPU limit and hands
 * each row to check_case, which lays the input files in a TempDir, starts the program through
 * run_program and compares what comes back with the row; convert takes the same route but returns
 * the results unchecked. run_program has two bodies: the Windows one uses CreateProcessA, the
 * other shares spawn with run_tool. Both read the pipe before they wait for the child, since a
 * child blocked on a full pipe would not exit. The CPU limit, and on Windows KALDOR, are changed
 * in this process for the child to inherit, then put back.
 */
#include "e2e.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "read_file.h"

namespace e2e {

namespace fs = std::filesystem;

TempDir::TempDir() {
    // A name no other directory has: create_directory fails on one that
    // exists, so another process cannot share it.
    static std::mt19937_64 rng{std::random_device{}()};
    const fs::path tmp = fs::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The prefix takes 12 characters, the hex number 16 and the terminator one: 29 of the 32
        // bytes.
        char name[32];
        std::snprintf(name, sizeof name, "brennik-e2e-%016llx",
                      static_cast<unsigned long long>(rng()));
        std::error_code ec;
        // False both for a name already taken and for an error, which ec absorbs; either way the
        // next attempt draws a new name.
        if (fs::create_directory(tmp / name, ec)) {
            path_ = (tmp / name).string();
            return;
        }
    }
    throw std::runtime_error("cannot create a directory in " + tmp.string());
}

TempDir::~TempDir() {
    // With an error_code, remove_all reports a failed removal here instead of throwing out of the
    // destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

void TempDir::write(const std::string& name, const std::string& bytes) const {
    // Binary mode keeps Windows from turning "\n" into "\r\n", which would alter scene bytes.
    std::ofstream f(file(name), std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!f) throw std::runtime_error("cannot write " + file(name));
}

std::optional<std::string> TempDir::read(const std::string& name) const {
    return fx::read_file_if(file(name));
}

std::string native_path(const std::string& path) {
#ifdef _WIN32
    // The build passes its own, Unix-style paths; wine shows the Unix file
    // system as drive Z:.
    if (!path.empty() && path[0] == '/') {
        std::string p = "Z:" + path;
        for (char& c : p)
            if (c == '/') c = '\\';
        return p;
    }
#endif
    // Paths that do not begin with '/', relative ones included, come back unchanged even on
    // Windows.
    return path;
}

#ifdef _WIN32

namespace {

// One argument as the C runtime splits a command line: quoted when it is
// empty or holds blanks or quotes; a quote is escaped with a backslash, and
// backslashes are doubled where they come before a quote.
std::string quote_arg(const std::string& a) {
    if (!a.empty() && a.find_first_of(" \t\"") == std::string::npos) return a;
    std::string q = "\"";
    std::size_t slashes = 0;
    for (char c : a) {
        if (c == '\\') {
            ++slashes;
            continue;
        }
        // The pending backslashes are written once the next character is known. Before a quote, n
        // of them become 2n + 1, the last one escaping the quote: a\"b becomes "a\\\"b". Before
        // another character they stay as they are.
        q.append(c == '"' ? 2 * slashes + 1 : slashes, '\\');
        slashes = 0;
        q += c;
    }
    q.append(2 * slashes, '\\');
    return q + "\"";
}

} // namespace

Run run_program(const std::string& exe, const std::vector<std::string>& args,
                const std::string& dir, const std::optional<std::string>& kaldor) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE rd = nullptr, wr = nullptr;
    if (CreatePipe(&rd, &wr, &sa, 0) == 0) throw std::runtime_error("CreatePipe failed");
    // The child must inherit only the write end of this pipe; the read end stays with the parent.
    SetHandleInformation(rd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = wr;
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);

    std::string program = native_path(exe);
    std::string cmd = quote_arg(program);
    for (const std::string& a : args) cmd += " " + quote_arg(a);
    std::string cwd = native_path(dir);

    // The child inherits this process's environment, KALDOR set as asked.
    const char* old = std::getenv("KALDOR");
    // A copy of the old value, put back after the start attempts and before a failure is thrown,
    // so both outcomes restore it.
    std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    SetEnvironmentVariableA("KALDOR", kaldor ? kaldor->c_str() : nullptr);
    PROCESS_INFORMATION pi{};
    // Under wine about one start in a few thousand fails with
    // ERROR_INTERNAL_ERROR before the child runs any of its code; a failed
    // start leaves nothing behind, so it is tried again.
    BOOL started = 0;
    DWORD error = 0;
    for (int attempt = 0; attempt < 5 && started == 0; ++attempt) {
        if (attempt > 0) Sleep(50);
        // The null environment argument passes on this process's current one, with KALDOR as just
        // set. Handle inheritance must be TRUE for the child to get the pipe.
        started = CreateProcessA(program.c_str(), cmd.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                 cwd.c_str(), &si, &pi);
        // Fetched at once, because later API calls may overwrite the thread's last error.
        if (started == 0) error = GetLastError();
    }
    SetEnvironmentVariableA("KALDOR", saved ? saved->c_str() : nullptr);
    // While the parent holds a write end, ReadFile would never report the end of the pipe.
    CloseHandle(wr);
    if (started == 0) {
        CloseHandle(rd);
        throw std::runtime_error("cannot start " + program + " (error " + std::to_string(error) +
                                 ")");
    }
    Run r;
    char buf[4096];
    DWORD n = 0;
    while (ReadFile(rd, buf, sizeof buf, &n, nullptr) != 0 && n > 0) r.out.append(buf, n);
    CloseHandle(rd);
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    r.code = static_cast<int>(code);
    // Standard output is text: the runtime writes "\r\n" for "\n" there.
    std::string out;
    // Only a '\r' directly before '\n' is dropped: "a\r\r\n" becomes "a\r\n", and a lone '\r'
    // stays visible to the comparison.
    for (std::size_t i = 0; i < r.out.size(); ++i)
        if (!(r.out[i] == '\r' && i + 1 < r.out.size() && r.out[i + 1] == '\n')) out += r.out[i];
    r.out = std::move(out);
    return r;
}

#else

namespace {

// Starts exe with args in dir, its standard output (and with `with_stderr`
// its standard error) into a pipe, KALDOR set to *kaldor or unset. Reads the
// pipe to its end, or until `deadline`, when the program is killed; then
// waits for it.
ToolRun spawn(const std::string& exe, const std::vector<std::string>& args, const std::string& dir,
              const std::optional<std::string>& kaldor, bool with_stderr,
              std::optional<std::chrono::steady_clock::time_point> deadline) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        dup2(fds[1], 1);
        if (with_stderr) dup2(fds[1], 2);
        close(fds[0]);
        close(fds[1]);
        // Done before execv, so a relative exe is looked up from dir. A failure here or in execv
        // shows up as exit code 127; _exit skips the exit handlers and stdio buffers copied from
        // the parent.
        if (chdir(dir.c_str()) != 0) _exit(127);
        if (kaldor)
            setenv("KALDOR", kaldor->c_str(), 1);
        else
            unsetenv("KALDOR");
        std::vector<char*> argv;
        std::string program = exe;
        argv.push_back(program.data());
        // execv takes non-const pointers. The copy is complete before its strings' addresses are
        // taken, so they stay valid until the call.
        std::vector<std::string> copy = args;
        for (std::string& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    // The parent's write end must go, or read would not see the end of the pipe after the child
    // exits.
    close(fds[1]);
    ToolRun r;
    char buf[4096];
    for (;;) {
        int wait_ms = -1;
        if (deadline) {
            // Rounded down to whole milliseconds, so less than 1 ms left already counts as
            // expired.
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                *deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                r.timed_out = true;
                kill(pid, SIGKILL);
                break;
            }
            // Capped at one second so the value fits poll's int; a longer wait takes several
            // rounds.
            wait_ms = static_cast<int>(std::min<long long>(left.count(), 1000));
        }
        pollfd p{fds[0], POLLIN, 0};
        int ready = poll(&p, 1, wait_ms);
        if (ready < 0 && errno == EINTR) continue;
        // Only this round's wait ran out; the top of the loop decides whether the deadline has
        // passed.
        if (ready == 0) continue;
        ssize_t n = read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        r.out.append(buf, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Folds both endings into one number as shells do: exit 3 gives 3, death by SIGKILL (9) gives
    // 137.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

} // namespace

Run run_program(const std::string& exe, const std::vector<std::string>& args,
                const std::string& dir, const std::optional<std::string>& kaldor) {
    // Without a deadline the read blocks until the pipe ends, and standard error stays that of the
    // test process.
    ToolRun t = spawn(exe, args, dir, kaldor, false, std::nullopt);
    return {t.code, std::move(t.out)};
}

ToolRun run_tool(const std::string& exe, const std::vector<std::string>& args,
                 const std::string& dir, std::chrono::milliseconds timeout) {
    // A fixed point on the steady clock, so neither partial reads nor changes to the system time
    // extend the timeout.
    return spawn(exe, args, dir, std::nullopt, true, std::chrono::steady_clock::now() + timeout);
}

std::string find_program(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path != nullptr ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const std::string candidate = dir + "/" + program;
        // The first match in PATH order wins; empty entries are skipped.
        if (!dir.empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

#endif

Run run_brennik(const TempDir& dir, const std::vector<std::string>& args,
                const std::optional<std::string>& kaldor) {
    return run_program(BRENNIK_EXE, args, dir.path(), kaldor);
}

Converted convert(const std::string& scene,
                  const std::vector<std::pair<std::string, std::string>>& files) {
    TempDir dir;
    dir.write("scene.3ds", scene);
    for (const auto& [name, bytes] : files) dir.write(name, bytes);
    Converted c;
    c.run = run_brennik(dir, {"scene.3ds"});
    // Read before dir is destroyed on return. A missing file and an empty one look alike here,
    // while check_case tells them apart.
    c.ent = dir.read("scene.ent").value_or("");
    c.map = dir.read("scene.map").value_or("");
    return c;
}

void check_case(const Case& c, const Written& written) {
    SCOPED_TRACE(c.label);
    // The run's directory is one level below a private one, so that a name
    // that climbs out of it ("..\\scene" on Windows) still names a file of
    // this test alone: tests run in parallel and share the temp directory.
    TempDir dir;
    const std::string run = "run/";
    fs::create_directory(dir.file("run"));
    for (const auto& [name, bytes] : c.files) {
        // Names may contain subdirectories, which write does not create.
        fs::create_directories(fs::path(dir.file(run + name)).parent_path());
        dir.write(run + name, bytes);
    }
    Run r = run_program(BRENNIK_EXE, c.args, dir.file("run"), c.kaldor);
    // EXPECT rather than ASSERT, so a wrong code does not hide differences in the output or files.
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.out, c.out);
    std::set<std::string> checked;
    std::map<std::string, std::string> files;
    for (const FileCheck& fc : c.checks) {
        checked.insert(fc.name);
        std::optional<std::string> got = dir.read(run + fc.name);
        if (fc.kind == FileCheck::Absent) {
            EXPECT_FALSE(got.has_value()) << fc.name << " should not exist";
        } else if (!got) {
            ADD_FAILURE() << fc.name << " is missing";
        } else {
            EXPECT_EQ(*got, fc.content) << "in " << fc.name;
            // Reached even when the content differs, so `written` sees what the run really left.
            files[fc.name] = std::move(*got);
        }
    }
    for (const auto& [name, bytes] : c.files) {
        if (checked.count(name) != 0) continue;
        // A deleted file reads as nullopt, which differs from any bytes, so deletion fails as well
        // as change.
        EXPECT_EQ(dir.read(run + name), std::optional<std::string>(bytes)) << name << " changed";
    }
    if (written) written(files);
}

Case run_on(SceneRun run) {
    return Case{std::move(run.label),
                {{"scene.3ds", std::move(run.bytes)}},
                {"scene.3ds"},
                std::nullopt,
                run.code,
                std::move(run.out),
                {exact("scene.ent", std::move(run.ent)), exact("scene.map", std::move(run.map))}};
}

void check_all(const std::vector<Case>& cases, const Written& written) {
    // Must be in place before the first child starts, because children inherit the limit at fork.
    CpuLimit limit(20);
    for (const Case& c : cases) check_case(c, written);
}

#ifdef _WIN32
CpuLimit::CpuLimit(int) {}
CpuLimit::~CpuLimit() {}
#else
CpuLimit::CpuLimit(int seconds) {
    rlimit old{};
    getrlimit(RLIMIT_CPU, &old);
    old_cur_ = old.rlim_cur;
    old_max_ = old.rlim_max;
    rusage used{};
    getrusage(RUSAGE_SELF, &used);
    rlimit lim = old;
    // The limit binds this process too, so its CPU time so far is added on top. A child counts
    // from zero: with 7 seconds used here and 20 asked for, it may use up to 27.
    lim.rlim_cur = static_cast<rlim_t>(used.ru_utime.tv_sec + used.ru_stime.tv_sec) +
                   static_cast<rlim_t>(seconds);
    // setrlimit rejects a soft limit above the hard one. The hard limit is left alone, since an
    // unprivileged process could not raise it again in the destructor.
    if (old.rlim_max != RLIM_INFINITY && lim.rlim_cur > old.rlim_max) lim.rlim_cur = old.rlim_max;
    setrlimit(RLIMIT_CPU, &lim);
}
CpuLimit::~CpuLimit() {
    rlimit old{};
    old.rlim_cur = static_cast<rlim_t>(old_cur_);
    old.rlim_max = static_cast<rlim_t>(old_max_);
    setrlimit(RLIMIT_CPU, &old);
}
#endif

} // namespace e2e
