// Runs the built brennik in a fresh temporary directory and compares what
// it printed, its exit code and the files it left, byte for byte.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

struct Run {
    int code = -1;
    std::string out; // standard output
};

// A fresh, empty directory, removed with its contents on destruction.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    void write(const std::string& name, const std::string& bytes) const;
    // The file's bytes, or nullopt when it does not exist.
    std::optional<std::string> read(const std::string& name) const;

  private:
    std::string path_;
};

// Runs exe in dir with args and captures its standard output; KALDOR is set
// to *kaldor, or unset. On Windows the output's "\r\n" line ends read as
// "\n".
Run run_program(const std::string& exe, const std::vector<std::string>& args,
                const std::string& dir, const std::optional<std::string>& kaldor = std::nullopt);

#ifndef _WIN32
// What run_tool gives back.
struct ToolRun {
    int code = -1;
    bool timed_out = false;
    std::string out; // standard output and standard error together
};

// Runs another program of the tests (a map compiler) in dir with args, its
// standard error with its standard output, and kills it after `timeout`.
ToolRun run_tool(const std::string& exe, const std::vector<std::string>& args,
                 const std::string& dir, std::chrono::milliseconds timeout);

// The path of an executable `program` in a directory of PATH, or "" when
// there is none: for tests that use a tool they skip without (assimp).
std::string find_program(const std::string& program);
#endif

// Runs brennik in dir with args; KALDOR is set to *kaldor, or unset.
Run run_brennik(const TempDir& dir, const std::vector<std::string>& args,
                const std::optional<std::string>& kaldor = std::nullopt);

// What a run on one scene file left: the run, and its main and include
// files by their default names ("" for one it did not leave).
struct Converted {
    Run run;
    std::string ent; // the main file
    std::string map; // the include file
    // The map as the compilers read it: the include file, then the main file.
    std::string joined() const { return map + ent; }
};

// Runs brennik on `scene`, as scene.3ds with no further arguments, in a
// fresh directory that also holds `files` (names and bytes: the images
// beside the scene).
Converted convert(const std::string& scene,
                  const std::vector<std::pair<std::string, std::string>>& files = {});

// A path of the build (BRENNIK_EXE, a source file) as this program must
// open it: on Windows under wine, "/a/b" is "Z:\a\b".
std::string native_path(const std::string& path);

// What one output file must hold after the run.
struct FileCheck {
    enum Kind { Exact, Absent };
    std::string name;
    Kind kind = Exact;
    std::string content; // for Exact
};
inline FileCheck exact(std::string name, std::string content) {
    return {std::move(name), FileCheck::Exact, std::move(content)};
}
inline FileCheck absent(std::string name) {
    return {std::move(name), FileCheck::Absent, {}};
}

// One row of an end-to-end table. Files laid beforehand that no check names
// must keep their content.
struct Case {
    std::string label;
    std::vector<std::pair<std::string, std::string>> files; // laid beforehand
    std::vector<std::string> args;
    std::optional<std::string> kaldor;
    int code = 0;
    std::string out;
    std::vector<FileCheck> checks;
};

// Bounds the CPU time of every child started while it lives, so that a
// walk that never moves forward fails its case instead of hanging. Windows
// has no such limit; there ctest's time limit catches a hang.
class CpuLimit {
  public:
    explicit CpuLimit(int seconds);
    ~CpuLimit();
    CpuLimit(const CpuLimit&) = delete;
    CpuLimit& operator=(const CpuLimit&) = delete;

  private:
#ifndef _WIN32
    unsigned long long old_cur_ = 0, old_max_ = 0; // the limit before, restored after
#endif
};

// The printed text of a successful run.
inline const std::string kConverting = "\nConverting--\n";

// What a run that stops on `message` after it has started converting prints.
inline std::string failed(const std::string& message) {
    return kConverting + "\n" + message + "\n";
}

// The main file's intro, and the include file's world opening.
inline const std::string kIntro = "}\n";
inline const std::string kWorld =
    "{\n\"classname\" \"worldspawn\"\n\"wad\" \"gfx\\medieval.wad\"\n";

// A run on scene.3ds with no further arguments: scene.ent is the main file
// and must hold exactly `ent`, scene.map the include file and must hold
// exactly `map`. Rows name their fields (run_on({.ent = ..., .map = ...})),
// so that the two files' texts cannot change places unseen. The label, the
// bytes and the map must be given (-Wmissing-field-initializers says so);
// the code, the output and the main file default to those of a successful
// run without entities.
struct SceneRun {
    std::string label;
    std::string bytes; // the scene file
    int code = 0;
    std::string out = kConverting;
    std::string ent = kIntro;
    std::string map;
};
Case run_on(SceneRun run);

// GoogleTest shows a case of a parameterised table by its label.
inline void PrintTo(const Case& c, std::ostream* os) {
    *os << c.label;
}

// Runs the case and reports every difference through GoogleTest. The run's
// directory is a subdirectory of a fresh one, and names are relative to it:
// one that climbs out with ".." still stays within this case's files.
// `written`, when given, then sees every file that the case checks and the
// run left, by name: for properties of what a run writes beyond its bytes.
using Written = std::function<void(const std::map<std::string, std::string>& files)>;
void check_case(const Case& c, const Written& written = {});

// Checks every case of a table, each run's CPU time bounded by a CpuLimit of
// 20 seconds.
void check_all(const std::vector<Case>& cases, const Written& written = {});

// The entity of an omni light and of a spotlight; `origin` is the text
// between the quotes of the origin key.
inline std::string omni(const std::string& origin) {
    return "{\n\"classname\" light\n\"origin\" \"" + origin + "\"\n\"angle\" \"0\"\n}\n";
}
inline std::string spot(const std::string& name, const std::string& origin) {
    return "{\n\"classname\" \"" + name + "\"\n\"origin\" \"" + origin + "\"\n\"angle\" \"0\"\n}\n";
}

// One plane as the brush writer prints it, each point already as text, and
// a brush of such planes.
inline std::string plane(const std::string& p1, const std::string& p2, const std::string& p3,
                         const std::string& texture = "Default") {
    return "\t\n( " + p1 + " ) ( " + p2 + " ) ( " + p3 + " ) " + texture + " 0 0 0 1.0 1.0";
}
inline std::string brush(const std::string& planes = "") {
    return "{" + planes + "\n}\n";
}
// The plane of the triangle of fx::strip at x: corners a, c, b.
inline std::string strip_plane(int x, const std::string& texture = "Default") {
    std::string s = std::to_string(x);
    return plane(s + ", 0, 0", s + ", 0, 8", s + ", 8, 0", texture);
}

} // namespace e2e
