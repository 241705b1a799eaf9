// The run sequence: names from KALDOR and the command line, the output
// files, the scene walk, and the one place where a failed run ends.
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include <cstdio>
#include <cstdlib>

#include "kaldor/chunk.h"
#include "kaldor/driver.h"
#include "kaldor/reader.h"
#include "torvell/abort.h"
#include "torvell/names.h"
#include "torvell/outfile.h"
#include "torvell/torvell.h"

namespace kaldor {

using torvell::abortmsg;
using torvell::fail_print;

Driver drv;

void reset_all() {
    close_input();
    stream = Stream{};
    rd = Reader{};
    drv = Driver{};
    torvell::opt_reset();
}

void parse_option(const char* option) {
    if (option[0] == '-' || option[0] == '+') return;
    if (drv.inname.empty()) {
        drv.inname = option;
        torvell::add_ext(drv.inname, "3ds", 0);
    } else if (drv.outname.empty()) {
        drv.outname = option;
    } else {
        abortmsg("Too many file names specified.\n", 1);
    }
}

void process_args(int argc, const char* const* argv) {
    drv.inname.clear();
    drv.outname.clear();
    drv.format = 1;
    drv.bound = 2;
    drv.smooth = 70.0f;
    drv.verbose = 0;

    if (const char* env = std::getenv("KALDOR")) {
        for (const char* word = parse_string(env); word[0] != '\0'; word = parse_string(nullptr))
            parse_option(word);
    }
    for (int i = 1; i < argc; ++i) parse_option(argv[i]);

    if (drv.inname.empty()) abortmsg("No input file specified", 1);
    if (drv.outname.empty()) {
        drv.outname = drv.inname;
        torvell::add_ext(drv.outname, "ent", 1);
    } else {
        torvell::add_ext(drv.outname, "ent", 0);
    }
}

void write_intro(torvell::OutFile& f) {
    f.put("}\n");
}

namespace {

constexpr int kDecimalPlaces = 4;

// Whether `name` is the open scene file itself, under whatever name.
#ifdef _WIN32
// Windows has no inode numbers (stat gives 0 for every file): a file is
// known by its volume's serial number and its index on that volume.
bool is_input(const std::string& name) {
    auto in = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream.in)));
    BY_HANDLE_FILE_INFORMATION in_info{};
    if (in == INVALID_HANDLE_VALUE || GetFileInformationByHandle(in, &in_info) == 0) return false;
    // No access rights are asked for, so that a file open elsewhere, or
    // one the user may not read, can still be compared; directories open
    // only with FILE_FLAG_BACKUP_SEMANTICS.
    HANDLE out =
        CreateFileA(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (out == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION out_info{};
    bool ok = GetFileInformationByHandle(out, &out_info) != 0;
    CloseHandle(out);
    return ok && in_info.dwVolumeSerialNumber == out_info.dwVolumeSerialNumber &&
           in_info.nFileIndexHigh == out_info.nFileIndexHigh &&
           in_info.nFileIndexLow == out_info.nFileIndexLow;
}
#else
bool is_input(const std::string& name) {
    struct stat in_st {};
    struct stat out_st {};
    if (fstat(fileno(stream.in), &in_st) != 0 || stat(name.c_str(), &out_st) != 0) return false;
    return in_st.st_dev == out_st.st_dev && in_st.st_ino == out_st.st_ino;
}
#endif

void convert(int argc, const char* const* argv) {
    if (argc < 2) fail_print("Syntax: BRENNIK infile[.3ds] [outfile] \n");
    process_args(argc, argv);

    torvell::opt_set_format(drv.format);
    torvell::opt_set_dec(kDecimalPlaces);
    torvell::opt_set_bound(drv.bound);
    torvell::opt_set_smooth(drv.smooth);
    torvell::opt_set_quiet(drv.verbose == 0 ? 1 : 0);
    // Names first, so that a refused name touches no file.
    torvell::opt_set_fname(drv.outname, "");

    // No output file is created or truncated unless the scene file opens.
    if (!open_input(drv.inname)) fail_print("Cannot open input file " + drv.inname + "!\n");
    // Creating the outputs would empty a scene file that is one of them.
    if (is_input(torvell::opt_out_file()) || is_input(torvell::opt_inc_file()))
        abortmsg("Input file and output file cannot be the same file", 1);
    torvell::opt_create_files();
    if (!drv.out.open(drv.outname, "wb"))
        fail_print("Cannot open output file " + drv.outname + "!\n");

    std::fputs("\nConverting--\n", stdout);
    write_intro(drv.out);
    parse_file();

    close_input();
    drv.out.close();
    torvell::opt_close();
    list_kill(drv.mtl_list);
    drv.mtl_index.clear();
    drv.mtl_last = nullptr;
    drv.mtl_last_name = {};
    drv.mtl_default = nullptr;
    list_kill(drv.mprop_list);
    drv.tex_size.clear();
}

} // namespace

int run(int argc, const char* const* argv) {
    reset_all();
    int code = 0;
    try {
        convert(argc, argv);
    } catch (const torvell::Abort& abort) {
        std::fwrite(abort.text.data(), 1, abort.text.size(), stdout);
        code = abort.code;
    }
    // Whatever is still open is flushed and closed, as a process exit would.
    reset_all();
    std::fflush(stdout);
    return code;
}

} // namespace kaldor
