// The file-name and identifier utilities, the failure text, and the
// optimizer's setting checks and output names.
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "abort_of.h"
#include "read_file.h"
#include "temp_file.h"
#include "torvell/abort.h"
#include "torvell/names.h"
#include "torvell/torvell.h"

namespace {

namespace fs = std::filesystem;
using fx::failure_of;
using fx::read_file;

// The optimizer's state back to its start, so that no test sees another's
// settings or file names.
class NamesTest : public testing::Test {
  protected:
    // Resetting before as well as after gives a test a clean start even when code outside this
    // fixture changed the settings first.
    void SetUp() override { torvell::opt_reset(); }
    void TearDown() override { torvell::opt_reset(); }
};

// ---- add_ext ------------------------------------------------------------

struct ExtRow {
    std::string before;
    const char* ext;
    // 0 adds ext only when the last path component holds no dot. 1 cuts that component at its
    // first dot, not its last, and puts ext there: out.a.b with map becomes out.map.
    int force;
    std::string after;
};

TEST(AddExt, ExtensionBelongsToTheLastPathComponent) {
    const std::string long_name(200, 'n');
    // 120 + 3 + 120 + 1 + 120 = 364 characters, with a dot in the first directory. The result must
    // be neither shortened nor cut at that early dot.
    const std::string long_path =
        std::string(120, 'd') + ".x/" + std::string(120, 'e') + "/" + std::string(120, 's');
    const std::vector<ExtRow> rows = {
        {"scene", "3ds", 0, "scene.3ds"},
        {"scene.dat", "3ds", 0, "scene.dat"},
        {"scene.3ds", "ent", 1, "scene.ent"},
        {"scene.3ds", "ent", 0, "scene.3ds"},
        {"out.a.b", "map", 1, "out.map"},
        {"out.a.b", "map", 0, "out.a.b"},
        {"scene.", "3ds", 0, "scene."},
        {"scene.", "ent", 1, "scene.ent"},
        {"scene", "ent", 1, "scene.ent"},
        {"..\\scene", "3ds", 0, "..\\scene.3ds"},
        {"..\\scene.3ds", "ent", 1, "..\\scene.ent"},
        {"..\\scene", "ent", 1, "..\\scene.ent"},
        {"../scene", "3ds", 0, "../scene.3ds"},
        {"../scene.3ds", "ent", 1, "../scene.ent"},
        {"../scene", "ent", 1, "../scene.ent"},
        {"./scene.3ds", "ent", 1, "./scene.ent"},
        {"./scene.ent", "map", 1, "./scene.map"},
        {"./scene", "3ds", 0, "./scene.3ds"},
        {"dir.v2/scene", "3ds", 0, "dir.v2/scene.3ds"},
        {"dir.v2/scene.3ds", "ent", 1, "dir.v2/scene.ent"},
        {"dir.v2/scene.a.b", "map", 1, "dir.v2/scene.map"},
        {"a.b/c.d\\e", "3ds", 0, "a.b/c.d\\e.3ds"},
        {"a.b\\c.d/e.f.g", "map", 1, "a.b\\c.d/e.map"},
        {"dir/.hidden", "3ds", 0, "dir/.hidden"},
        {long_name, "3ds", 0, long_name + ".3ds"},
        {long_name + ".3ds", "ent", 1, long_name + ".ent"},
        {long_path, "3ds", 0, long_path + ".3ds"},
        {long_path + ".3ds", "map", 1, long_path + ".map"},
    };
    for (const ExtRow& r : rows) {
        SCOPED_TRACE(testing::Message() << r.before << " " << r.ext << " force " << r.force);
        // add_ext edits the string in place, so it gets a copy and the row stays intact for the
        // trace.
        std::string name = r.before;
        torvell::add_ext(name, r.ext, r.force);
        EXPECT_EQ(name, r.after);
    }
}

// ---- cleanup_name -------------------------------------------------------

struct CleanRow {
    std::string in;
    std::string out;
};

// The rows pin these rules: quotes vanish, leading spaces go, and trailing blanks, control bytes
// and bytes above ASCII go. Other unfit characters become one underscore apiece, so "a b  c" gives
// a_b__c. A leading tab is not stripped but turns into an underscore. N is put in front only if
// the cleaned text starts with a digit: 12 gives N12, while -12 gives _12. Literals such as
// "a\xE9" "b" are split because a hex escape would swallow the b as a further digit.
std::vector<CleanRow> clean_rows() {
    return {
        {"\"Wall-1\"", "Wall_1"},
        {" 3ds box\t", "N3ds_box"},
        {"12", "N12"},
        {"-12", "_12"},
        {"\tBox", "_Box"},
        {"    ", ""},
        {"", ""},
        {"\"\"", ""},
        {" \" \"name", "name"},
        {" \"7up\" ", "N7up"},
        {"a\tb\r\n", "a_b"},
        {"a\nb", "a_b"},
        {"ab\xE9", "ab"},
        {"a\xE9"
         "b",
         "a_b"},
        {"a\x7F", "a"},
        {"a\x7F"
         "b",
         "a_b"},
        {"x\"\x01 \xFF\x1F", "x"},
        {"a b  c", "a_b__c"},
        {"_x", "_x"},
        {"Mat.01", "Mat_01"},
        {"\x01"
         "a",
         "_a"},
        {std::string(300, '7'), "N" + std::string(300, '7')},
        {std::string(299, 'a') + "-", std::string(299, 'a') + "_"},
    };
}

TEST(CleanupName, MakesPlainIdentifiers) {
    for (const CleanRow& r : clean_rows()) {
        SCOPED_TRACE(testing::Message() << "input \"" << r.in << "\"");
        EXPECT_EQ(torvell::cleanup_name(r.in), r.out);
    }
}

// Feeds the expected outputs back in. N12 must not gain a second N, and a trailing underscore, as
// left by the 299-letter row, must survive.
TEST(CleanupName, CleaningAgainChangesNothing) {
    for (const CleanRow& r : clean_rows()) {
        SCOPED_TRACE(testing::Message() << "input \"" << r.in << "\"");
        EXPECT_EQ(torvell::cleanup_name(r.out), r.out);
    }
}

TEST(CleanupName, ArrayFormMatchesAndNeverWritesPastTheArray) {
    for (const CleanRow& r : clean_rows()) {
        SCOPED_TRACE(testing::Message() << "input \"" << r.in << "\"");
        // Room for the result: the same text as the string form.
        std::vector<char> roomy(r.in.size() + 2, '\0');
        // The buffer is zero-filled and two bytes longer than the text: one for a possible N, one
        // for the terminator. So "12" gets four bytes, just what N12 needs.
        std::copy(r.in.begin(), r.in.end(), roomy.begin());
        torvell::cleanup_name(roomy.data(), roomy.size());
        EXPECT_EQ(std::string(roomy.data()), r.out);

        // Exactly the input's room: the result is cut to fit, and the guard
        // bytes behind the array stay as they were.
        const std::size_t size = r.in.size() + 1;
        // The eight bytes past size are the guard. They are # and not zero, so a stray terminator
        // written behind the array would show.
        std::vector<char> tight(size + 8, '#');
        std::copy(r.in.begin(), r.in.end(), tight.begin());
        // The fill is not zero, so the input must be terminated by hand; this is the last byte
        // that the call is told it may use.
        tight[r.in.size()] = '\0';
        torvell::cleanup_name(tight.data(), size);
        const std::string got(tight.data());
        // A length below size means that the terminator was found inside the array, not in the
        // guard.
        EXPECT_LT(got.size(), size);
        // Asks only that the text be a prefix of the full result. For "12" the size is 3, so at
        // most two characters of N12 can fit.
        EXPECT_EQ(r.out.compare(0, got.size(), got), 0) << got;
        for (std::size_t i = size; i < tight.size(); ++i) EXPECT_EQ(tight[i], '#');
    }
}

TEST(CleanupName, DigitPrefixFitsAnArrayWithRoomForIt) {
    // The two digits, the added N and the terminator fill the four bytes exactly. The array itself
    // is passed, with no separate size.
    char name[4] = "12";
    torvell::cleanup_name(name);
    EXPECT_STREQ(name, "N12");
}

// ---- abortmsg -----------------------------------------------------------

TEST(AbortMsg, MessageStandsBetweenTwoNewlines) {
    EXPECT_EQ(failure_of([] { torvell::abortmsg("No input file specified", 1); }),
              "\nNo input file specified\n");
    // The message's own newline is kept and another is added, hence two at the end. The 3 handed
    // to abortmsg is handed to failure_of as well.
    EXPECT_EQ(failure_of([] { torvell::abortmsg("Too many file names specified.\n", 3); }, 3),
              "\nToo many file names specified.\n\n");
}

// ---- optimizer settings -------------------------------------------------

struct SettingRow {
    std::string label;
    // A std::function, so that setters taking int and setters taking float fit in one table with
    // their argument already bound.
    std::function<void()> call;
    // When set, this is just the setter's name; refusal_text builds the whole message from it.
    const char* refusal; // nullptr: accepted
};

std::string refusal_text(const char* op) {
    return std::string("\nERROR: Invalid parameter passed to ") + op + ".\n";
}

using OptSettingsTest = NamesTest;

TEST_F(OptSettingsTest, RangeChecks) {
    const float inf = std::numeric_limits<float>::infinity();
    // Ordered comparisons with NaN are false, so a check that only asks whether v is below 0 or
    // above 180 would let it through.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<SettingRow> rows;
    // Turns lists of values into rows. f and v are captured by value because the calls run later,
    // when this lambda's parameters and loop variables are gone.
    auto ints = [&](const char* op, void (*f)(int), std::vector<int> ok, std::vector<int> bad) {
        for (int v : ok)
            rows.push_back(
                {std::string(op) + "(" + std::to_string(v) + ")", [f, v] { f(v); }, nullptr});
        for (int v : bad)
            rows.push_back({std::string(op) + "(" + std::to_string(v) + ")", [f, v] { f(v); }, op});
    };
    // The accepted lists hold both ends of the range and the refused ones the nearest neighbours
    // outside, here -1 and 4 around 0 to 3, plus the extremes of int.
    ints("opt_set_format", torvell::opt_set_format, {0, 1, 2, 3}, {-1, 4, INT_MIN, INT_MAX});
    ints("opt_set_dec", torvell::opt_set_dec, {0, 4, 9}, {-1, 10, INT_MIN, INT_MAX});
    ints("opt_set_bound", torvell::opt_set_bound, {0, 1, 2}, {-1, 3, INT_MIN, INT_MAX});
    ints("opt_set_quiet", torvell::opt_set_quiet, {0, 1}, {-1, 2, INT_MIN, INT_MAX});
    // Both 0 and 180 belong to the range, and -0.0 compares equal to 0, so it passes. nextafter
    // gives the largest float below 180.
    for (float v : {0.0f, -0.0f, 70.0f, 180.0f, FLT_MIN, std::nextafter(180.0f, 0.0f)})
        rows.push_back({"opt_set_smooth(" + std::to_string(v) + ")",
                        [v] { torvell::opt_set_smooth(v); }, nullptr});
    // The nearest float above 180 is already refused, and so is -FLT_MIN. std::to_string prints
    // six decimals, so the latter's label reads -0.000000, just like that of the accepted -0.0.
    for (float v : {-0.5f, 180.5f, std::nextafter(180.0f, 200.0f), -FLT_MIN, inf, -inf, nan})
        rows.push_back({"opt_set_smooth(" + std::to_string(v) + ")",
                        [v] { torvell::opt_set_smooth(v); }, "opt_set_smooth"});

    // The rows run in order with no reset between them, so a setter must judge its argument alone,
    // whatever value an earlier row left behind.
    for (const SettingRow& r : rows) {
        SCOPED_TRACE(r.label);
        if (r.refusal == nullptr) {
            EXPECT_NO_THROW(r.call());
            continue;
        }
        EXPECT_EQ(failure_of(r.call), refusal_text(r.refusal));
    }
}

// ---- output names -------------------------------------------------------

// A fresh directory under the system's temp dir, removed afterwards.
class ScratchDir {
  public:
    ScratchDir() { path_ = fx::make_temp_dir("brennik-names-"); }
    ~ScratchDir() {
        // With an error_code, remove_all reports a failed removal there instead of throwing a
        // filesystem error; an exception leaving a destructor would end the program.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    // A copy would remove the same directory a second time, perhaps while the other object still
    // uses it.
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    // Only joins the path and creates nothing, so a name may also point into a directory that does
    // not exist.
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    // Directory iteration has no fixed order. The tests expect one entry at most; a comparison
    // with several would have to sort first.
    std::vector<std::string> entries() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(path_))
            out.push_back(e.path().filename().string());
        return out;
    }

  private:
    fs::path path_;
};

using OptFnameTest = NamesTest;

// The include name follows the forced rule of add_ext: the last component is cut at its first dot,
// so out.map.ent gives out.map and not out.map.map.
TEST_F(OptFnameTest, IncludeNameIsMainNameWithExtensionMap) {
    const std::string long_name(200, 'o');
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"scene.ent", "scene.map"},
        {"out.txt", "out.map"},
        {"out", "out.map"},
        {"out.a.b", "out.map"},
        {"out.map.ent", "out.map"},
        {"../out.ent", "../out.map"},
        {"..\\out.ent", "..\\out.map"},
        {"./out.ent", "./out.map"},
        {"dir.v2/out.ent", "dir.v2/out.map"},
        {"dir.v2/out", "dir.v2/out.map"},
        {long_name + ".ent", long_name + ".map"},
    };
    for (const auto& [main_name, inc_name] : rows) {
        SCOPED_TRACE(main_name);
        // The fixture resets once per test, not per row, so names left by the previous row are
        // cleared here.
        torvell::opt_reset();
        torvell::opt_set_format(1);
        EXPECT_NO_THROW(torvell::opt_set_fname(main_name, ""));
        // The main name is kept exactly as given: "out" gains no extension even though its include
        // name does.
        EXPECT_EQ(torvell::opt_out_file(), main_name);
        EXPECT_EQ(torvell::opt_inc_file(), inc_name);
    }
}

// Extension map is put on the main name, so out.MAP yields out.map. The two differ only in case
// and would be one file on a file system that ignores case.
TEST_F(OptFnameTest, EqualNamesAreRefusedIgnoringLetterCase) {
    for (const char* main_name :
         {"out.map", "out.MAP", "OUT.Map", "dir.v2/out.map", "../x.mAp", "..\\x.map"}) {
        SCOPED_TRACE(main_name);
        torvell::opt_reset();
        torvell::opt_set_format(1);
        EXPECT_EQ(failure_of([&] { torvell::opt_set_fname(main_name, ""); }),
                  "\nMain file and include file cannot have the same name\n");
    }
}

TEST_F(OptFnameTest, NamingTouchesNoFileAndCreatingEmptiesBoth) {
    ScratchDir dir;
    const std::string main_name = dir.file("scene.ent");
    torvell::opt_set_format(1);
    torvell::opt_set_fname(main_name, "");
    // opt_set_fname only records names; nothing reaches the disk before opt_create_files.
    EXPECT_TRUE(dir.entries().empty());

    { std::ofstream(dir.file("scene.map")) << "old brushes"; }
    // The stream above is a temporary and already closed, so the old text is on disk and the empty
    // read below proves that the file was truncated.
    torvell::opt_create_files();
    EXPECT_TRUE(fs::exists(main_name));
    EXPECT_EQ(read_file(main_name), "");
    EXPECT_TRUE(fs::exists(dir.file("scene.map")));
    EXPECT_EQ(read_file(dir.file("scene.map")), "");
}

TEST_F(OptFnameTest, RefusedNamesTouchNoFile) {
    ScratchDir dir;
    { std::ofstream(dir.file("out.MAP")) << "keep"; }
    torvell::opt_set_format(1);
    EXPECT_THROW(torvell::opt_set_fname(dir.file("out.MAP"), ""), torvell::Abort);
    EXPECT_EQ(read_file(dir.file("out.MAP")), "keep");
    // Besides the kept contents, the listing shows that no out.map was created next to the refused
    // file.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.MAP"});
}

TEST_F(OptFnameTest, UncreatableFilesGiveTheirNames) {
    ScratchDir dir;
    torvell::opt_set_format(1);
    const std::string missing = dir.file("nodir/out.ent");
    // The missing directory is no error yet, because naming does not look at the disk. It surfaces
    // in opt_create_files, whose message names the main file and has no leading newline.
    torvell::opt_set_fname(missing, "");
    EXPECT_EQ(failure_of([] { torvell::opt_create_files(); }),
              "Cannot open output file " + missing + "\n");

    // The include name is a directory: the main file is left, empty.
    fs::create_directory(dir.file("out.map"));
    torvell::opt_reset();
    torvell::opt_set_format(1);
    torvell::opt_set_fname(dir.file("out.ent"), "");
    // The main file is created first and opens without trouble; the failure comes from the include
    // name, so that is the one reported.
    EXPECT_EQ(failure_of([] { torvell::opt_create_files(); }),
              "Cannot open output file " + dir.file("out.map") + "\n");
    EXPECT_TRUE(fs::exists(dir.file("out.ent")));
    EXPECT_EQ(read_file(dir.file("out.ent")), "");
}

} // namespace
