// The chunk stream read in-process: headers, values, strings, the
// sub-chunk walk and the reader's own buffer; and the material list that
// face materials live in.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "abort_of.h"
#include "fixture.h"
#include "kaldor/chunk.h"
#include "kaldor/driver.h"
#include "kaldor/kaldor.h"
#include "kaldor/reader.h"
#include "temp_file.h"

namespace {

using fx::Bytes;
using fx::Tag;
using kaldor::Chunk;

// A scene file in the system's temporary directory, opened as the
// reader's input for the life of the object.
class Input {
  public:
    // The reset drops whatever an earlier test left in the one global reader before the new file
    // is opened. If opening fails, the throw skips this class's destructor, but file_ is still
    // destroyed.
    explicit Input(const Bytes& bytes) : file_(bytes) {
        kaldor::reset_all();
        if (!kaldor::open_input(file_.path()))
            throw std::runtime_error("cannot open " + file_.path());
    }
    // The body runs before members are destroyed, so the reader is reset while file_ still exists.
    ~Input() { kaldor::reset_all(); }
    // There is a single global reader, so a copy's destructor would reset the input under the
    // object still in use.
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

  private:
    fx::TempFile file_;
};

using fx::failure_of;

// The one text expected for a value or string that the file cuts short, whatever its type.
const std::string kEof = "\nError: Unexpected end of input file\n";

TEST(ChunkHeader, FieldsAndEnd) {
    // The explicit 6 is needed because a plain literal would stop at its first zero byte. A header
    // is a two-byte tag and a four-byte length, low byte first; the length counts the header too,
    // so 14 is 6 + 8 bytes of contents.
    Input in(Bytes("\x10\x41\x0E\x00\x00\x00", 6) + Bytes(8, 'x') + fx::chunk(Tag::face_array, ""));
    Chunk c;
    kaldor::start_chunk(&c);
    EXPECT_EQ(c.tag, Tag::point_array);
    EXPECT_EQ(c.length, 14u);
    EXPECT_EQ(c.start, 0u);
    EXPECT_EQ(c.end, 14u);
    EXPECT_FALSE(c.at_eof);
    EXPECT_EQ(kaldor::tell(), 6u) << "the stream stands at the contents";
    // None of the contents were read, so end_chunk itself has to move the stream from 6 to 14.
    kaldor::end_chunk(&c);
    EXPECT_EQ(kaldor::tell(), 14u);
    // A chunk of length 6 has no contents: the next header follows at once.
    Chunk d;
    kaldor::start_chunk(&d);
    EXPECT_EQ(d.tag, Tag::face_array);
    EXPECT_EQ(d.start, 14u);
    EXPECT_EQ(d.end, 20u);
    // At the end of the file: a header that lies inside no chunk.
    Chunk e;
    // Running out of bytes at a header sets at_eof instead of failing, which lets a loop over
    // chunks stop normally.
    kaldor::start_chunk(&e);
    EXPECT_TRUE(e.at_eof);
    Chunk everything;
    // The widest parent that the length field can describe, so the parent's end gives no reason to
    // refuse e.
    everything.end = 0xFFFFFFFFu;
    everything.length = 0xFFFFFFFFu;
    EXPECT_FALSE(kaldor::inside(e, everything));
}

TEST(ChunkHeader, HeaderCutShortByTheEndOfTheFile) {
    Input in(Bytes("\x00\x40\x20", 3));
    Chunk c;
    // Three of the six header bytes count as the end of the file, not as a failure. Values differ:
    // a word with one byte left fails with kEof. failure_of gives empty text when nothing failed.
    EXPECT_EQ(failure_of([&] { kaldor::start_chunk(&c); }), "") << "not an error";
    EXPECT_TRUE(c.at_eof);
}

// inside judges by the header fields alone, so the chunks are filled in by hand and no input is
// opened.
TEST(ChunkHeader, WhatLiesInsideItsParent) {
    Chunk parent;
    parent.start = 100;
    parent.length = 100;
    parent.end = 200;
    // start is 64 bits wide, so start + length is summed without wrapping. In 32 bits, 6 +
    // 0xFFFFFFFA would come out as 0 and seem to lie inside any parent.
    auto sub = [](std::uint64_t start, std::uint32_t length) {
        Chunk s;
        s.start = start;
        s.length = length;
        s.end = start + length;
        return s;
    };
    EXPECT_TRUE(kaldor::inside(sub(106, 6), parent)) << "a chunk of length 6";
    // The end is exclusive: 150 + 50 = 200 equals the parent's end and still fits, while 51 gives
    // 201 and does not.
    EXPECT_TRUE(kaldor::inside(sub(150, 50), parent)) << "ending exactly at the parent's end";
    EXPECT_FALSE(kaldor::inside(sub(150, 51), parent)) << "one byte past the parent";
    // A length counts its own six-byte header, so 0 to 5 are impossible. Accepting 0 would put the
    // chunk's end at its start, and a walk would meet the same header again.
    for (std::uint32_t len = 0; len < 6; ++len)
        EXPECT_FALSE(kaldor::inside(sub(150, len), parent)) << "length " << len;
    Chunk all;
    all.length = 0xFFFFFFFFu;
    all.end = 0xFFFFFFFFu;
    EXPECT_FALSE(kaldor::inside(sub(6, 0xFFFFFFFAu), all)) << "an end that passes 2^32 - 1";
    // 6 + 0xFFFFFFF9 is exactly 0xFFFFFFFF, the parent's end; one more, as above, is 2^32.
    EXPECT_TRUE(kaldor::inside(sub(6, 0xFFFFFFF9u), all)) << "an end of 2^32 - 1";
}

TEST(ChunkValues, LittleEndian) {
    // The values stand back to back, so a read that takes the wrong number of bytes also spoils
    // those after it. The floats chosen are exact in binary, which allows plain equality.
    Input in(Bytes("\x34\x12\x78\x56\x34\x12\xAB", 7) + fx::f32(1.5f) + fx::point(1, -2, 0.25f));
    EXPECT_EQ(kaldor::read_word(), 0x1234);
    EXPECT_EQ(kaldor::read_dword(), 0x12345678u);
    EXPECT_EQ(kaldor::read_byte(), 0xAB);
    EXPECT_EQ(kaldor::read_float(), 1.5f);
    float v[3];
    kaldor::read_point(v);
    EXPECT_EQ(v[0], 1.0f);
    EXPECT_EQ(v[1], -2.0f);
    EXPECT_EQ(v[2], 0.25f);
}

// A value that is only partly there fails just like one that is wholly absent: a point needs
// twelve bytes, so eleven are not enough.
TEST(ChunkValues, ReadingPastTheEndOfTheFileFails) {
    struct Row {
        const char* why;
        Bytes bytes;
        // A plain function pointer, so the lambdas in the table cannot capture; they work on the
        // global reader, which the loop points at the row's bytes.
        void (*read)();
    };
    const Row rows[] = {
        {"a byte", "", [] { (void)kaldor::read_byte(); }},
        {"a word with one byte left", "\x01", [] { (void)kaldor::read_word(); }},
        {"a dword with three bytes left", "abc", [] { (void)kaldor::read_dword(); }},
        {"a float with none left", "", [] { (void)kaldor::read_float(); }},
        {"a point with eleven bytes left", Bytes(11, 'p'),
         [] {
             float v[3];
             kaldor::read_point(v);
         }},
        {"a string without its terminator", "abc", [] { (void)kaldor::read_string(); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        Input in(r.bytes);
        EXPECT_EQ(failure_of(r.read), kEof);
    }
}

// A call takes bytes up to and including the terminator, but 80 at most, and returns 79 characters
// at most. With 80 letters and no terminator among them, all 80 are consumed and the last is lost.
TEST(ReadString, HowMuchItTakes) {
    struct Row {
        const char* why;
        Bytes bytes;
        std::string text;
        std::uint64_t after; // position after the call
    };
    const std::string l79(79, 'L');
    const Row rows[] = {
        {"an empty string takes one byte", Bytes(1, '\0') + "next", "", 1},
        {"79 characters and the terminator take 80 bytes", fx::cstr(l79) + "next", l79, 80},
        {"80 characters: 80 bytes, cut to 79", Bytes(80, 'L') + "next", l79, 80},
        {"200 characters: still 80 bytes", Bytes(200, 'L') + Bytes(1, '\0'), l79, 80},
        {"nothing after the terminator is taken", fx::cstr("ab") + "cd", "ab", 3},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        Input in(r.bytes);
        EXPECT_EQ(std::string(kaldor::read_string()), r.text);
        // The position tells apart cases with equal text: "ab" ends at 3, its terminator included,
        // and a long string at 80 wherever its real end lies.
        EXPECT_EQ(kaldor::tell(), r.after);
    }
}

TEST(ReadString, RestOfALongStringStaysInTheStream) {
    Input in(Bytes(80, 'L') + "MN" + Bytes(1, '\0'));
    (void)kaldor::read_string();
    // The 80th L was consumed and dropped, so M is next. After an overlong string the stream
    // stands in the middle of it, and the next read would take the leftover letters as data.
    EXPECT_EQ(kaldor::read_byte(), 'M');
    EXPECT_EQ(kaldor::read_byte(), 'N');
}

TEST(ReadString, OneSharedBuffer) {
    Input in(fx::cstr("first") + fx::cstr("second"));
    const char* a = kaldor::read_string();
    const char* b = kaldor::read_string();
    // Both calls return the same address, so the second overwrites what the first returned. A
    // caller that needs a string beyond the next read_string must copy it.
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::string(a), "second");
}

// The tags of the sub-chunks that the walk over one parent chunk hands on.
std::vector<Tag> walk_parent(const Bytes& contents, const Bytes& after, std::size_t overread = 0) {
    Input in(fx::raw_chunk(Tag{0x1000}, static_cast<std::uint32_t>(contents.size() + 6), contents) +
             after);
    Chunk parent;
    // Leaves the stream at the parent's contents, which is where the walk has to begin.
    kaldor::start_chunk(&parent);
    std::vector<Tag> tags;
    kaldor::walk(parent, [&](const Chunk& sub) {
        tags.push_back(sub.tag);
        // A handler may read past its chunk; the walk repairs the position.
        for (std::size_t i = 0; i < overread; ++i) (void)kaldor::read_byte();
    });
    return tags;
}

TEST(ChunkWalk, Dispatch) {
    using fx::chunk;
    using fx::raw_chunk;
    using Tags = std::vector<Tag>;
    // Tags that nobody reads: the walk hands on every one.
    const Tag A{0xA}, B{0xB}, C{0xC}, F{0xF};
    // Sizes 6, 16 and 6 behind the parent's own header put a at 6, b at 12 and c at 28; the parent
    // ends at 34.
    Bytes a = chunk(A, ""), b = chunk(B, Bytes(10, 'b')), c = chunk(C, "");
    EXPECT_EQ(walk_parent(a + b + c, chunk(F, "")), (Tags{A, B, C}));
    // The last handler starts at 34 and reads to 64. The 40 filler bytes of F take the file to 80,
    // so no read hits its end, and the walk must still not report F.
    EXPECT_EQ(walk_parent(a + b + c, chunk(F, Bytes(40, 'f')), 30), (Tags{A, B, C}))
        << "each handler reading past its chunk";
    // B starts at 12 and claims to end at 112, though the parent ends at 24. B itself is not
    // handed on, and neither is c behind it, since B's length gives no usable place to go on from.
    EXPECT_EQ(walk_parent(a + raw_chunk(B, 100, "") + c, ""), (Tags{A}))
        << "a sub-chunk running past the parent ends the walk";
    for (std::uint32_t len = 0; len < 6; ++len)
        EXPECT_EQ(walk_parent(a + raw_chunk(B, len, "") + c, ""), (Tags{A})) << "length " << len;
    EXPECT_EQ(walk_parent(a + b + c, ""), (Tags{A, B, C}))
        << "the header after the last sub-chunk is at the end of the file";
    // The parent ends at 6, just where F starts, so F must not be taken for a sub-chunk.
    EXPECT_EQ(walk_parent("", chunk(F, "")), Tags{}) << "an empty parent";
}

// Values that straddle the reader's buffer, and seeks in and out of it.
TEST(ChunkBuffer, ValuesAcrossTheBufferAndLongSeeks) {
    constexpr std::uint32_t n = 60000; // 720,000 bytes of points after one byte
    // The single leading byte puts point i at 1 + 12 * i. No float then starts at a multiple of
    // four, so some straddle the edge of any buffer whose size is such a multiple.
    Bytes bytes = "\x07";
    for (std::uint32_t i = 0; i < n; ++i)
        bytes += fx::point(static_cast<float>(i), -static_cast<float>(i), 0.5f);
    Input in(bytes);
    EXPECT_EQ(kaldor::read_byte(), 7);
    for (std::uint32_t i = 0; i < n; ++i) {
        float v[3];
        kaldor::read_point(v);
        // ASSERT and not EXPECT: one lost byte would spoil all later points, and the first
        // mismatch says enough. Whole numbers up to 60000 are exact as floats.
        ASSERT_EQ(v[0], static_cast<float>(i)) << "point " << i;
        ASSERT_EQ(v[1], -static_cast<float>(i)) << "point " << i;
        ASSERT_EQ(v[2], 0.5f) << "point " << i;
    }
    // Forward in small steps, so that some targets lie just past what is
    // buffered; then back to the start, far forward and back again.
    for (std::uint32_t i = 0; i < n; i += 7) {
        // The extra 4 skips x and lands on y. After that read the next target is 80 bytes ahead, 7
        // * 12 less the 4 just read; only the first seek goes far back.
        kaldor::seek(1 + 12u * i + 4);
        ASSERT_EQ(kaldor::read_float(), -static_cast<float>(i)) << "seek to point " << i;
    }
    // Jumps from the first point to the last and back, then from 30000 to 29999, a step of just 16
    // bytes backwards from where the read ended.
    for (std::uint32_t i : {0u, 59999u, 1u, 30000u, 29999u, 40000u}) {
        kaldor::seek(1 + 12u * i);
        EXPECT_EQ(kaldor::read_float(), static_cast<float>(i)) << "seek to point " << i;
        EXPECT_EQ(kaldor::tell(), 1 + 12u * i + 4);
    }
}

// Face records decode to their three corners, the flags dropped, and the
// highest corner, for every count up to a few past the two records a
// time, with the highest corner in every place, at and below the middle
// of 16 bits.
TEST(DecodeFaces, CornersAndTheHighestOfThem) {
    struct Range {
        // Larger than all of others, so the maximum stands in exactly one place and a decoder that
        // skips that place returns a wrong result.
        std::uint16_t top;
        std::vector<std::uint16_t> others;
    };
    // The first range has values on both sides of 0x8000: compared as signed 16-bit numbers,
    // 0xFFFF would be -1 and lose to 0x7FFF. The second stays wholly below the middle.
    const Range ranges[] = {{0xFFFF, {0, 1, 0x7FFF, 0x8000, 0xFFFE}},
                            {0x7FFF, {0, 1, 300, 0x7FFE}}};
    for (const Range& r : ranges) {
        for (std::size_t n = 1; n <= 9; ++n) {
            for (std::size_t top_at = 0; top_at < 3 * n; ++top_at) {
                SCOPED_TRACE(std::to_string(n) + " faces, " + std::to_string(r.top) + " at " +
                             std::to_string(top_at));
                std::vector<unsigned char> records;
                std::vector<kaldor::Face> want;
                for (std::size_t j = 0; j < n; ++j) {
                    std::uint16_t c[3];
                    for (std::size_t k = 0; k < 3; ++k) {
                        const std::size_t at = 3 * j + k;
                        // Steps through others by 3, which shares no factor with its sizes 5 and
                        // 4, so neighbouring corners differ. For one face, corner 1 takes index (3
                        // + 1) % 5 = 4, that is 0xFFFE.
                        c[k] = at == top_at ? r.top : r.others[(at * 3 + n) % r.others.size()];
                    }
                    // The fourth word is the flags. At 0xFFFF it exceeds each corner of the second
                    // range, so a decoder that let the flags into the maximum would return 0xFFFF
                    // instead of 0x7FFF.
                    for (std::uint16_t v : {c[0], c[1], c[2], std::uint16_t{0xFFFF}}) {
                        // Low byte first, as in the file: 0x7FFE is stored as FE 7F.
                        records.push_back(static_cast<unsigned char>(v & 0xFF));
                        records.push_back(static_cast<unsigned char>(v >> 8));
                    }
                    want.push_back(kaldor::Face{c[0], c[1], c[2]});
                }
                std::vector<kaldor::Face> got(n);
                EXPECT_EQ(kaldor::decode_faces(got.data(), records.data(), n), r.top);
                for (std::size_t j = 0; j < n; ++j) {
                    EXPECT_EQ(got[j].a, want[j].a);
                    EXPECT_EQ(got[j].b, want[j].b);
                    EXPECT_EQ(got[j].c, want[j].c);
                }
            }
        }
    }
    // With a count of 0 neither pointer may be followed, and the highest corner is given as 0.
    EXPECT_EQ(kaldor::decode_faces(nullptr, nullptr, 0), 0u);
}

TEST(UpdateMaterials, OneRecordPerName) {
    // No Input object is used here, so the test itself must clear the global list, before and
    // after.
    kaldor::reset_all();
    kaldor::Material* a1 = kaldor::update_materials("A", 0);
    kaldor::Material* a2 = kaldor::update_materials("A", 0);
    EXPECT_EQ(a1, a2);
    EXPECT_EQ(std::distance(kaldor::drv.mtl_list.begin(), kaldor::drv.mtl_list.end()), 1);
    EXPECT_STREQ(a1->name, "A");
    EXPECT_EQ(a1->external, 0);
    kaldor::reset_all();
}

TEST(UpdateMaterials, NewestFirstAndCaseMatters) {
    kaldor::reset_all();
    kaldor::Material* a = kaldor::update_materials("A", 0);
    kaldor::Material* b = kaldor::update_materials("B", 0);
    // Finding A again does not move it to the front: the order checked below is still that of
    // creation, newest first.
    EXPECT_EQ(kaldor::update_materials("A", 0), a);
    kaldor::Material* lower = kaldor::update_materials("a", 0);
    EXPECT_NE(lower, a);
    std::vector<std::string> names;
    for (const kaldor::Material& m : kaldor::drv.mtl_list) names.emplace_back(m.name);
    EXPECT_EQ(names, (std::vector<std::string>{"a", "B", "A"}));
    EXPECT_EQ(kaldor::list_find(kaldor::drv.mtl_list, "B"), b);
    kaldor::reset_all();
    EXPECT_TRUE(kaldor::drv.mtl_list.empty());
}

TEST(UpdateMaterials, AnEmptyNameIsAMaterialOfItsOwn) {
    kaldor::reset_all();
    kaldor::Material* empty = kaldor::update_materials("", 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(empty->name, "");
    // E now stands in front of the empty name. The empty string is a prefix of any name, so the
    // lookups below work only if whole names are compared.
    kaldor::Material* e = kaldor::update_materials("E", 0);
    EXPECT_NE(e, empty);
    EXPECT_EQ(kaldor::update_materials("", 0), empty);
    EXPECT_EQ(kaldor::update_materials("", 0), empty);
    EXPECT_EQ(kaldor::update_materials("E", 0), e);
    EXPECT_EQ(std::distance(kaldor::drv.mtl_list.begin(), kaldor::drv.mtl_list.end()), 2);
    kaldor::reset_all();
}

TEST(UpdateMaterials, ExistingRecordKeepsItsExternalFlag) {
    kaldor::reset_all();
    kaldor::Material* x = kaldor::update_materials("X", 0);
    EXPECT_EQ(kaldor::update_materials("X", 1), x);
    // The flag is stored when the record is created; asking for X again with 1 returns the record
    // unchanged. Y is new, so it does take the 1.
    EXPECT_EQ(x->external, 0);
    EXPECT_EQ(kaldor::update_materials("Y", 1)->external, 1);
    kaldor::reset_all();
}

TEST(UpdateMaterials, NamesAreCutTo79Characters) {
    kaldor::reset_all();
    const std::string base(79, 'n');
    // 79 + 1 + 10 = 90 characters go in and the first 79 are kept, so the 1 that would tell this
    // name apart is lost.
    kaldor::Material* m = kaldor::update_materials((base + "1" + std::string(10, 'z')).c_str(), 0);
    EXPECT_EQ(std::string(m->name), base);
    // The name looked up must be cut before it is compared: its 80 characters could never equal
    // the stored 79, and a second record would appear.
    EXPECT_EQ(kaldor::update_materials((base + "2").c_str(), 0), m)
        << "names alike in their first 79 characters are one material";
    EXPECT_EQ(kaldor::update_materials(base.c_str(), 0), m);
    kaldor::reset_all();
}

} // namespace
