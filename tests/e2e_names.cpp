// The run skeleton end to end: which files a command line and KALDOR name,
// what a run on a minimal scene leaves, and every way the names or files
// can make the run stop.
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "e2e.h"
#include "fixture.h"

namespace {

using e2e::absent;
using e2e::Case;
using e2e::exact;
using e2e::kConverting;

// The smallest scene file that converts: an outermost chunk holding an
// empty mesh-data chunk.
const std::string kScene = fx::scene();

// Whether the file system tells names apart by letter case alone.
#ifdef _WIN32
constexpr bool kCaseSensitiveNames = false;
#else
// Only failures() reads this, in the row that lays out.MAP: where letter case is ignored, a
// look-up of out.map would find that laid file, so its absence can be demanded only where case
// counts.
constexpr bool kCaseSensitiveNames = true;
#endif

// Expected whenever the command line has no arguments at all, even if KALDOR names files. The
// blank before the newline is part of the text.
const std::string kUsage = "Syntax: BRENNIK infile[.3ds] [outfile] \n";
// Expected when there are arguments but no name among them or in KALDOR, for example "-v" alone.
// With no arguments the run prints kUsage instead.
const std::string kNoInput = "\nNo input file specified\n";
// Names from KALDOR and from the command line count together: "a b" in KALDOR and "c" as an
// argument make three, one more than the input and output a run takes.
const std::string kTooMany = "\nToo many file names specified.\n\n";
// Expected when the output name ends in .map in any letter case. The main file keeps the extension
// it is given and the include file takes .map, so "out.map" would name both files.
const std::string kSameName = "\nMain file and include file cannot have the same name\n";
// Expected when the scene file is also one of the two outputs. That depends on the file and not on
// the spelling: "s" as input and "./s.3ds" as output both reach s.3ds.
const std::string kSameFile = "\nInput file and output file cannot be the same file\n";

// `name` is the name the run tries to open, after .3ds has been added: the argument "nosuch" is
// reported as "nosuch.3ds", while "nosuch.dat" stays as typed.
std::string cannot_open_input(const std::string& name) {
    return "Cannot open input file " + name + "!\n";
}
// Serves both outputs, so the name tells which one failed: out.ent for the main file, out.map for
// the include file. Unlike the input message, it has no exclamation mark.
std::string cannot_open_output(const std::string& name) {
    return "Cannot open output file " + name + "\n";
}

// A successful run: the scene file `in` converts into main file `main`
// ("}\n") and include file `inc` (empty).
Case converts(std::string label, std::string in, std::vector<std::string> args, std::string main,
              std::string inc, std::vector<std::string> not_written = {},
              std::optional<std::string> kaldor = std::nullopt) {
    Case c;
    c.label = std::move(label);
    // The scene is the only file laid here. Rows that need a further file, or a directory to
    // exist, add one through with_file().
    c.files = {{std::move(in), kScene}};
    c.args = std::move(args);
    // No value and an empty string are different cases: rows leave this at nullopt by default,
    // while env_empty passes "" on purpose.
    c.kaldor = std::move(kaldor);
    c.code = 0;
    c.out = kConverting;
    // Both files are demanded even though the scene holds no geometry: the include file must exist
    // and be empty, which is not the same as being absent.
    c.checks = {exact(std::move(main), "}\n"), exact(std::move(inc), "")};
    for (std::string& n : not_written) c.checks.push_back(absent(std::move(n)));
    return c;
}

// Takes and returns the case by value, so calls nest: old_outputs_replaced wraps one case twice to
// lay two old outputs. Rows that lay a "keep" file do it for the directory that holds it.
Case with_file(Case c, std::string name, std::string bytes) {
    c.files.emplace_back(std::move(name), std::move(bytes));
    return c;
}

// GoogleTest accepts only letters, digits and underscores in a parameter name, and names must
// differ within one instantiation. Labels that differ in punctuation alone would collide: "a-b"
// and "a b" both become "a_b".
std::string test_name(const testing::TestParamInfo<Case>& info) {
    std::string name;
    for (char ch : info.param.label) {
        // Plain ranges rather than std::isalnum, whose answer depends on the locale and which must
        // not be given a negative char.
        const bool alnum =
            (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
        name += alnum ? ch : '_';
    }
    return name;
}

// Has no state of its own: the Case carries the whole test, so a new row in one of the tables is a
// new test. All tables share this one suite.
class NamesRun : public testing::TestWithParam<Case> {};
TEST_P(NamesRun, Matches) {
    e2e::check_case(GetParam());
}

// ---- names from the command line ---------------------------------------

const std::string kLong(200, 'n');
// 365 characters in all, with each component at 123 or fewer, so the length of the whole path is
// tested and not that of one name. The dot in ".v1" also must not be taken for the start of an
// extension.
const std::string kLongPath =
    std::string(120, 'd') + ".v1/" + std::string(120, 'e') + "/" + std::string(120, 's');

// The rules these rows fix: an input with no dot in its last component gets .3ds. Without an
// output name, the input's extension is dropped and .ent and .map are put on, so scene.dat gives
// scene.ent. An output name with an extension is the main file as it stands, and the include name
// is cut at the first dot of the last component: out.a.b gives out.a.b and out.map. Words starting
// with - or + are skipped wherever they stand.
std::vector<Case> command_line_names() {
    // The last list in a row holds the files that a wrong rule would leave behind: dir.ent, for
    // instance, would appear if the dot of dir.v2 were taken for an extension.
    return {
        converts("scene", "scene.3ds", {"scene"}, "scene.ent", "scene.map"),
        converts("scene_dat", "scene.dat", {"scene.dat"}, "scene.ent", "scene.map",
                 {"scene.dat.3ds"}),
        converts("scene_out", "scene.3ds", {"scene", "out"}, "out.ent", "out.map",
                 {"scene.ent", "scene.map"}),
        converts("scene_out_txt", "scene.3ds", {"scene", "out.txt"}, "out.txt", "out.map",
                 {"out.txt.ent", "out.ent"}),
        converts("switches_ignored", "scene.3ds", {"-x", "scene", "+y", "out"}, "out.ent",
                 "out.map", {"-x.3ds", "scene.ent"}),
        converts("switch_with_text_after_dash", "scene.3ds", {"-", "+", "scene", "--out"},
                 "scene.ent", "scene.map"),
        converts("explicit_3ds", "scene.3ds", {"scene.3ds"}, "scene.ent", "scene.map"),
        converts("output_with_two_dots", "scene.3ds", {"scene", "out.a.b"}, "out.a.b", "out.map"),
        converts("output_with_ent", "scene.3ds", {"scene", "out.ent"}, "out.ent", "out.map"),
        converts("upper_case_output_ent", "scene.3ds", {"scene", "OUT.ENT"}, "OUT.ENT", "OUT.map"),
        // A dot in a directory name is no extension.
        converts("dot_in_directory", "dir.v2/scene.3ds", {"dir.v2/scene"}, "dir.v2/scene.ent",
                 "dir.v2/scene.map", {"dir.ent", "dir.map", "dir.v2/scene"}),
        converts("dot_in_directory_with_output", "dir.v2/scene.3ds", {"dir.v2/scene", "out"},
                 "out.ent", "out.map"),
        with_file(converts("parent_directory", "scene.3ds", {"sub/../scene"}, "scene.ent",
                           "scene.map", {"sub/.ent", "sub/.map"}),
                  "sub/keep", "k"),
        converts("dot_slash", "scene.3ds", {"./scene.3ds"}, "scene.ent", "scene.map"),
        converts("dot_slash_without_extension", "scene.3ds", {"./scene"}, "scene.ent", "scene.map"),
        // Backslashes separate path components as well; on this system
        // they are part of a plain file name.
        converts("backslash_parent", "..\\scene.3ds", {"..\\scene"}, "..\\scene.ent",
                 "..\\scene.map", {".ent", ".map"}),
        converts("backslash_parent_with_extension", "..\\scene.3ds", {"..\\scene.3ds"},
                 "..\\scene.ent", "..\\scene.map"),
        converts("long_input_name", kLong + ".3ds", {kLong}, kLong + ".ent", kLong + ".map"),
        converts("long_output_name", "scene.3ds", {"scene", kLong}, kLong + ".ent", kLong + ".map"),
        converts("long_path", kLongPath + ".3ds", {kLongPath}, kLongPath + ".ent",
                 kLongPath + ".map"),
    };
}

// The first argument prefixes the test names, as in NameArgs/NamesRun.Matches/scene, so equal
// labels in different tables do not clash.
INSTANTIATE_TEST_SUITE_P(NameArgs, NamesRun, testing::ValuesIn(command_line_names()), test_name);

std::vector<Case> outputs() {
    return {
        with_file(converts("output_in_dotted_directory", "scene.3ds", {"scene", "dir.v2/out"},
                           "dir.v2/out.ent", "dir.v2/out.map", {"dir.map", "dir.ent"}),
                  "dir.v2/keep", "k"),
        // Output files that exist with content are emptied and rewritten.
        with_file(with_file(converts("old_outputs_replaced", "scene.3ds", {"scene"}, "scene.ent",
                                     "scene.map"),
                            "scene.ent", "old entities\n"),
                  "scene.map", "old brushes\n"),
    };
}

INSTANTIATE_TEST_SUITE_P(NameOutputs, NamesRun, testing::ValuesIn(outputs()), test_name);

// ---- names from KALDOR --------------------------------------------------

const std::string kLongWord =
    "long dir " + std::string(140, 'd') + "/scene " + std::string(140, 's');

// KALDOR's words come before those of the command line: "scene" there and "out" as an argument
// make scene the input and out the output. Rows whose names all come from KALDOR still pass "-v",
// because an empty command line would end in the usage text.
std::vector<Case> kaldor_names() {
    // Blanks, tabs, newlines and carriage returns separate words, and quotes keep blanks inside
    // one. A closing quote ends its word even with no blank after it, so "sc"ene is two names, sc
    // as input and ene as output.
    return {
        converts("env_input_cli_output", "scene.3ds", {"out"}, "out.ent", "out.map",
                 {"scene.ent", "scene.map"}, "scene"),
        converts("env_both_names", "scene.3ds", {"-v"}, "out.ent", "out.map", {}, "scene out"),
        converts("env_switches_ignored", "scene.3ds", {"out"}, "out.ent", "out.map", {},
                 "-q +z scene"),
        converts("env_white_space", "scene.3ds", {"-v"}, "out.ent", "out.map", {},
                 "\t scene\n out \r"),
        converts("env_quoted_name", "my scene.3ds", {"-v"}, "my scene.ent", "my scene.map", {},
                 "\"my scene\""),
        converts("env_word_after_closing_quote", "sc.3ds", {"-v"}, "ene.ent", "ene.map", {},
                 "\"sc\"ene"),
        // The empty quoted word ends the list: "extra" is never read, so the
        // command line's name is the output and not a third name.
        converts("env_empty_word_ends_list", "scene.3ds", {"out"}, "out.ent", "out.map",
                 {"extra.ent"}, "scene \"\" extra"),
        converts("env_empty_word_first", "other.3ds", {"other"}, "other.ent", "other.map",
                 {"scene.ent", "scene.map"}, "\"\" scene"),
        converts("env_empty", "scene.3ds", {"scene"}, "scene.ent", "scene.map", {}, ""),
        converts("env_blank", "scene.3ds", {"scene"}, "scene.ent", "scene.map", {}, "   "),
        converts("env_long_quoted_word", kLongWord + ".3ds", {"-v"}, kLongWord + ".ent",
                 kLongWord + ".map", {}, "\"" + kLongWord + "\""),
    };
}

INSTANTIATE_TEST_SUITE_P(NameKaldor, NamesRun, testing::ValuesIn(kaldor_names()), test_name);

// ---- failures -----------------------------------------------------------

Case fails(std::string label, std::vector<std::pair<std::string, std::string>> files,
           std::vector<std::string> args, std::optional<std::string> kaldor, std::string out,
           std::vector<e2e::FileCheck> checks) {
    Case c;
    c.label = std::move(label);
    // Unlike converts(), nothing is added here: a row must list its own scene file, and the
    // missing-scene rows leave it out.
    c.files = std::move(files);
    c.args = std::move(args);
    c.kaldor = std::move(kaldor);
    c.code = 1;
    c.out = std::move(out);
    // May be empty where the files laid beforehand already show the result by keeping their
    // content.
    c.checks = std::move(checks);
    return c;
}

// Together the rows fix the order of the steps: no arguments, number of names, same name, opening
// the scene, then creating the main file and last the include file. The same-file test comes
// before either output is created, otherwise the scene would be emptied. A failure at the include
// file therefore leaves an empty main file, even where that file had content before.
std::vector<Case> failures() {
    const auto none = std::nullopt;
    // Files laid beforehand and not checked must keep their content, so
    // "old" outputs show that nothing was truncated.
    return {
        fails("no_arguments", {{"scene.3ds", kScene}}, {}, none, kUsage,
              {absent("scene.ent"), absent("scene.map"), absent(".ent"), absent(".map")}),
        fails("no_arguments_with_env_name", {{"scene.3ds", kScene}}, {}, "scene", kUsage,
              {absent("scene.ent"), absent("scene.map")}),
        fails("no_arguments_with_env_names", {{"scene.3ds", kScene}}, {}, "scene out", kUsage,
              {absent("out.ent"), absent("out.map")}),
        fails("switches_only", {}, {"-v", "+x"}, none, kNoInput,
              {absent(".ent"), absent(".map"), absent("-v.3ds")}),
        fails("switches_only_with_env_switch", {}, {"+x"}, "-v", kNoInput, {}),
        fails("env_empty_word_hides_input", {{"scene.3ds", kScene}}, {"-v"}, "\"\" scene", kNoInput,
              {absent("scene.ent")}),
        fails("three_names", {{"a.3ds", kScene}, {"b.ent", "old"}}, {"a", "b", "c"}, none, kTooMany,
              {absent("b.map"), absent("a.ent"), absent("c.ent")}),
        fails("three_env_names_and_a_switch", {{"a.3ds", kScene}}, {"-v"}, "a b c", kTooMany,
              {absent("b.ent"), absent("b.map")}),
        fails("env_names_and_one_more", {{"a.3ds", kScene}}, {"c"}, "a b", kTooMany,
              {absent("b.ent"), absent("b.map")}),
        fails("output_named_map", {{"scene.3ds", kScene}, {"out.map", "old brushes"}},
              {"scene", "out.map"}, none, kSameName, {absent("scene.ent")}),
        // Where file names ignore letter case (Windows), out.map is out.MAP,
        // whose content is checked unchanged all the same.
        fails("output_named_map_upper_case", {{"scene.3ds", kScene}, {"out.MAP", "old"}},
              {"scene", "out.MAP"}, none, kSameName,
              kCaseSensitiveNames ? std::vector<e2e::FileCheck>{absent("out.map")}
                                  : std::vector<e2e::FileCheck>{}),
        fails("output_named_map_mixed_case", {{"scene.3ds", kScene}}, {"scene", "OUT.Map"}, none,
              kSameName, {absent("OUT.Map"), absent("OUT.map")}),
        fails("output_named_map_in_dotted_directory",
              {{"scene.3ds", kScene}, {"dir.v2/out.map", "old"}}, {"scene", "dir.v2/out.map"}, none,
              kSameName, {}),
        // The same-name test comes before the scene file is opened.
        fails("output_named_map_and_no_scene", {}, {"nosuch", "out.map"}, none, kSameName,
              {absent("out.map")}),
        fails("missing_scene", {}, {"nosuch"}, none, cannot_open_input("nosuch.3ds"),
              {absent("nosuch.ent"), absent("nosuch.map")}),
        fails("missing_scene_keeps_old_outputs",
              {{"nosuch.ent", "old entities\n"}, {"nosuch.map", "old brushes\n"}}, {"nosuch"}, none,
              cannot_open_input("nosuch.3ds"), {}),
        fails("missing_scene_keeps_old_main", {{"out.ent", "old"}}, {"nosuch.dat", "out"}, none,
              cannot_open_input("nosuch.dat"), {absent("out.map")}),
        fails("missing_scene_from_env", {{"out.map", "old"}}, {"out"}, "nosuch",
              cannot_open_input("nosuch.3ds"), {absent("out.ent")}),
        fails("missing_scene_directory", {}, {"nodir/scene"}, none,
              cannot_open_input("nodir/scene.3ds"), {absent("nodir")}),
        fails("missing_scene_long_name", {}, {kLong}, none, cannot_open_input(kLong + ".3ds"),
              {absent(kLong + ".ent"), absent(kLong + ".map")}),
        fails("main_file_in_missing_directory", {{"scene.3ds", kScene}}, {"scene", "nodir/out"},
              none, cannot_open_output("nodir/out.ent"), {absent("nodir")}),
        // The main file is created first, so the include file is not.
        fails("main_file_is_a_directory", {{"scene.3ds", kScene}, {"out.ent/keep", "k"}},
              {"scene", "out"}, none, cannot_open_output("out.ent"), {absent("out.map")}),
        fails("include_file_is_a_directory", {{"scene.3ds", kScene}, {"out.map/keep", "k"}},
              {"scene", "out"}, none, cannot_open_output("out.map"), {exact("out.ent", "")}),
        // A scene file that is also an output keeps its bytes, by any name.
        fails("scene_file_is_the_include_file", {{"scene.map", kScene}}, {"scene.map"}, none,
              kSameFile, {absent("scene.ent")}),
        fails("scene_file_is_the_main_file", {{"s.ent", kScene}}, {"s.ent"}, none, kSameFile,
              {absent("s.map")}),
        fails("scene_file_is_the_main_file_by_another_path", {{"s.3ds", kScene}}, {"s", "./s.3ds"},
              none, kSameFile, {absent("s.map")}),
        fails("include_file_is_a_directory_main_had_content",
              {{"scene.3ds", kScene}, {"scene.map/keep", "k"}, {"scene.ent", "old"}}, {"scene"},
              none, cannot_open_output("scene.map"), {exact("scene.ent", "")}),
    };
}

INSTANTIATE_TEST_SUITE_P(NameFailures, NamesRun, testing::ValuesIn(failures()), test_name);

#ifdef _WIN32
// Names as Windows users type them: backslashes, drive letters and "..".
// The extension is sought in the last component only, which a backslash
// or a drive's colon begins.
std::vector<Case> windows_names() {
    const std::optional<std::string> none;
    // Backslashes stand only in the arguments; the laid and expected files use forward slashes,
    // which name the same files on Windows. No v1.2 directory is laid for the ".." row: Windows
    // resolves "v1.2\.." from the text of the path, without looking for the directory.
    return {
        converts("backslash_directory", "scenes/room.3ds", {"scenes\\room"}, "scenes/room.ent",
                 "scenes/room.map"),
        converts("parent_directory_past_a_dotted_one", "scenes/room.3ds",
                 {"v1.2\\..\\scenes\\room"}, "scenes/room.ent", "scenes/room.map"),
        converts("dot_in_backslash_directory_is_no_extension", "v1.2/room.3ds", {"v1.2\\room"},
                 "v1.2/room.ent", "v1.2/room.map"),
        with_file(converts("output_in_backslash_directory", "room.3ds", {"room", "maps\\e1.v2"},
                           "maps/e1.v2", "maps/e1.map"),
                  "maps/keep", "k"),
        converts("mixed_separators", "a/b/room.3ds", {"a\\b/room"}, "a/b/room.ent", "a/b/room.map"),
        fails("scene_file_is_the_main_file_by_upper_case_name", {{"s.3ds", kScene}}, {"s", "S.3DS"},
              none, kSameFile, {}),
        fails("scene_file_is_the_main_file_by_backslash_path", {{"d/s.3ds", kScene}},
              {"d\\s", "d\\..\\d\\s.3ds"}, none, kSameFile, {}),
    };
}
// Here WindowsNames is a prefix, giving WindowsNames/NamesRun, so it does not clash with the plain
// test suite of the same name below.
INSTANTIATE_TEST_SUITE_P(WindowsNames, NamesRun, testing::ValuesIn(windows_names()), test_name);

// Absolute names, and names relative to the current directory of a drive
// ("C:room"), built from where the run's directory is.
TEST(WindowsNames, DriveLettersAndAbsolutePaths) {
    // These rows are not Cases because their arguments contain the temporary directory's path,
    // which is known only once the test runs.
    struct Row {
        std::string label;
        std::vector<std::string> args; // "@" stands for the directory, "%" for its drive
        // Both are relative to the run's directory, however the arguments spell the path.
        std::string main, inc;
    };
    const std::vector<Row> rows = {
        {"absolute_scene", {"@\\room.3ds"}, "room.ent", "room.map"},
        {"absolute_scene_without_extension", {"@\\room"}, "room.ent", "room.map"},
        {"absolute_output", {"room", "@\\out\\e1"}, "out/e1.ent", "out/e1.map"},
        {"drive_relative_scene", {"%:room"}, "room.ent", "room.map"},
        {"drive_relative_output_with_dot", {"%:room", "%:e1.v2"}, "e1.v2", "e1.map"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // A new directory for each row: several rows expect room.ent and room.map, and files left
        // by one would let the next pass without writing them.
        e2e::TempDir dir;
        std::string path = dir.path();
        // The rows join their names with backslashes, so the path is brought to the same form and
        // the program sees one kind of separator.
        for (char& c : path)
            if (c == '/') c = '\\';
        // Guards the index on the next line, and asks for at least a drive letter, a colon and one
        // more character. Either assertion ends the whole test, not just this row.
        ASSERT_GE(path.size(), 3u);
        ASSERT_EQ(path[1], ':') << path;
        dir.write("room.3ds", kScene);
        // Needed by absolute_output, whose files go into a subdirectory that must already exist.
        std::filesystem::create_directory(dir.file("out"));
        std::vector<std::string> args;
        for (std::string a : row.args) {
            // With the directory at C:\tmp\x, "@\room" becomes "C:\tmp\x\room". The word then
            // starts with the drive letter, so the test for "%" below leaves it alone.
            if (a[0] == '@') a = path + a.substr(1);
            // Only the drive letter is put in, so "%:room" becomes "C:room". With no backslash
            // after the colon, Windows looks for it in that drive's current directory.
            if (a[0] == '%') a = path.substr(0, 1) + a.substr(1);
            args.push_back(a);
        }
        e2e::Run r = e2e::run_brennik(dir, args);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.out, kConverting);
        // Comparing optionals makes a file that is not there an ordinary mismatch, and keeps it
        // apart from the empty include file expected next.
        EXPECT_EQ(dir.read(row.main), std::optional<std::string>("}\n"));
        EXPECT_EQ(dir.read(row.inc), std::optional<std::string>(""));
        // The scene must come through the run with its bytes unchanged.
        EXPECT_EQ(dir.read("room.3ds"), std::optional<std::string>(kScene));
    }
}
#endif

} // namespace
