// Objects that stand more than 2 GiB into the scene file, behind a 2.5 GB
// chunk that the converter skips. The chunk is a hole in a sparse file, so
// it costs no disk; where the file system has no holes the test is skipped.
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#include <winioctl.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e.h"
#include "fixture.h"

namespace {

using fx::Bytes;
using fx::Tag;

constexpr std::uint64_t kHole = 2'500'000'000ull;

// Scene bytes around a hole: `head`, then `hole` bytes never written (they
// read as zeros), then `tail`.
struct Sparse {
    Bytes head;
    std::uint64_t hole = 0;
    Bytes tail;
    std::uint64_t size() const { return head.size() + hole + tail.size(); }
};

// A chunk of a kind the converter does not read, its contents all hole.
Sparse skipped(fx::Tag tag, std::uint64_t hole) {
    return {fx::raw_chunk(tag, static_cast<std::uint32_t>(6 + hole), ""), hole, ""};
}

// A chunk holding `before`, then the sparse part, then `after`.
Sparse around(fx::Tag tag, const Bytes& before, const Sparse& inner, const Bytes& after) {
    std::uint64_t length = 6 + before.size() + inner.size() + after.size();
    EXPECT_LE(length, 0xFFFFFFFFull) << "a chunk length must fit 32 bits";
    return {fx::raw_chunk(tag, static_cast<std::uint32_t>(length), before) + inner.head, inner.hole,
            inner.tail + after};
}

#ifdef _WIN32
// A file marked sparse keeps what is seeked over as a hole; false where the
// file system cannot mark it (FAT). Under wine the mark is accepted and the
// Linux file system makes the hole.
bool write_sparse(const std::string& path, const Sparse& s) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f)));
    DWORD unused = 0;
    bool ok = DeviceIoControl(h, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &unused, nullptr) != 0 &&
              std::fwrite(s.head.data(), 1, s.head.size(), f) == s.head.size() &&
              _fseeki64(f, static_cast<long long>(s.head.size() + s.hole), SEEK_SET) == 0 &&
              std::fwrite(s.tail.data(), 1, s.tail.size(), f) == s.tail.size() &&
              std::fflush(f) == 0 && _chsize_s(_fileno(f), static_cast<long long>(s.size())) == 0;
    return std::fclose(f) == 0 && ok;
}

// The size of the file, and the disk space it takes. Windows does not tell
// the latter (wine least of all), but write_sparse succeeds only where the
// file system took the sparse mark, so the holes take none.
bool sizes(const std::string& path, std::uint64_t* size, std::uint64_t* on_disk) {
    WIN32_FILE_ATTRIBUTE_DATA a{};
    if (GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &a) == 0) return false;
    *size = (static_cast<std::uint64_t>(a.nFileSizeHigh) << 32) | a.nFileSizeLow;
    *on_disk = 0;
    return true;
}
#else
bool write_all(int fd, const Bytes& b, std::uint64_t at) {
    std::size_t done = 0;
    while (done < b.size()) {
        ssize_t n = pwrite(fd, b.data() + done, b.size() - done, static_cast<off_t>(at + done));
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool write_sparse(const std::string& path, const Sparse& s) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    bool ok = write_all(fd, s.head, 0) && write_all(fd, s.tail, s.head.size() + s.hole) &&
              ftruncate(fd, static_cast<off_t>(s.size())) == 0;
    return close(fd) == 0 && ok;
}

bool sizes(const std::string& path, std::uint64_t* size, std::uint64_t* on_disk) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return false;
    *size = static_cast<std::uint64_t>(st.st_size);
    *on_disk = static_cast<std::uint64_t>(st.st_blocks) * 512u;
    return true;
}
#endif

// Whether a file in `dir` can hold a hole: one byte written 64 MiB in must
// leave the file with well under a megabyte of blocks.
bool has_sparse_files(const e2e::TempDir& dir) {
    std::string probe = dir.file("probe");
    Sparse s{"", 64u << 20, "x"};
    std::uint64_t size = 0, on_disk = 0;
    bool sparse = write_sparse(probe, s) && sizes(probe, &size, &on_disk) && size == s.size() &&
                  on_disk < (1u << 20);
    std::remove(probe.c_str());
    return sparse;
}

// The objects behind the hole: an omni light, the 64-unit cube of material
// WALL, and a spotlight.
const Bytes kLamp = fx::named("lamp", fx::light(12.4f, -3.6f, 99.7f, fx::colour_f(1, 1, 1)));
const Bytes kTorch = fx::named(
    "torch", fx::light(0, 64, 8, fx::colour_24(255, 200, 0), fx::spotlight(0, 0, 0, 20, 40)));
const Bytes kCubePoints = fx::points(fx::cube_points());
const Bytes kCubeFaces = fx::faces(fx::cube_faces(), fx::group("WALL", fx::all_faces(12)));
const Bytes kCube = fx::named("cube", fx::trimesh(kCubePoints, kCubeFaces));

// The main file: the intro, then both lights in file order, positions
// rounded to whole numbers.
const std::string kMain = e2e::kIntro + e2e::omni("12 -4 100") + e2e::spot("torch", "0 64 8");

// The include file: the world opening, then the cube's brush. Its twelve
// triangles are the faces with their corners in the order a, c, b; the
// 1st, 3rd, ... 11th, one per side, become planes.
std::string include_file() {
    const std::vector<std::string> planes = {
        "( 0, 0, 0 ) ( 64, 64, 0 ) ( 0, 64, 0 ) WALL 0 0 0 1.0 1.0",
        "( 0, 0, 64 ) ( 64, 64, 64 ) ( 64, 0, 64 ) WALL 0 0 0 1.0 1.0",
        "( 0, 0, 0 ) ( 64, 0, 64 ) ( 64, 0, 0 ) WALL 0 0 0 1.0 1.0",
        "( 64, 0, 0 ) ( 64, 64, 64 ) ( 64, 64, 0 ) WALL 0 0 0 1.0 1.0",
        "( 64, 64, 0 ) ( 0, 64, 64 ) ( 0, 64, 0 ) WALL 0 0 0 1.0 1.0",
        "( 0, 64, 0 ) ( 0, 0, 64 ) ( 0, 0, 0 ) WALL 0 0 0 1.0 1.0",
    };
    std::string s = e2e::kWorld + "{";
    for (const std::string& p : planes) s += "\t\n" + p;
    return s + "\n}\n";
}

struct Row {
    const char* label;
    Sparse scene;
};

std::vector<Row> rows() {
    return {
        {"hole in the mesh data, between the lamp and the cube",
         around(Tag::main, "",
                around(Tag::mdata, kLamp, skipped(Tag::kfdata, kHole), kCube + kTorch), "")},
        {"hole in the outermost chunk, before the mesh data",
         around(Tag::main, "", skipped(Tag::kfdata, kHole),
                fx::chunk(Tag::mdata, "", kLamp, kCube, kTorch))},
        {"hole inside the cube's triangle mesh, before its point array",
         around(Tag::main, "",
                around(Tag::mdata, kLamp,
                       around(Tag::named_object, fx::cstr("cube"),
                              around(Tag::n_tri_object, "", skipped(Tag::tex_verts, kHole),
                                     kCubePoints + kCubeFaces),
                              ""),
                       kTorch),
                "")},
    };
}

TEST(Scale, ObjectsPastTwoGiBConvert) {
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.label);
        e2e::TempDir dir;
        if (!has_sparse_files(dir)) GTEST_SKIP() << "no sparse files in " << dir.path();
        ASSERT_GT(row.scene.size() - row.scene.tail.size(), 0x80000000ull);
        ASSERT_TRUE(write_sparse(dir.file("scene.3ds"), row.scene));

        e2e::Run r = e2e::run_brennik(dir, {"scene.3ds"});
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.out, e2e::kConverting);
        EXPECT_EQ(dir.read("scene.ent"), std::optional<std::string>(kMain));
        EXPECT_EQ(dir.read("scene.map"), std::optional<std::string>(include_file()));
    }
}

} // namespace
