// The example room, joined as the README says (include file, then main
// file), compiles in both Quake map compilers without a word about a bad
// brush or plane, a leak or a missing texture, and the id compiler fills
// all three hulls: the player start stands in empty space for the point
// hull, the player's hull and the large monsters' hull.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e.h"
#include "qbsp.h"
#include "read_file.h"

namespace {

class RoomCompiles : public testing::TestWithParam<qbsp::Compiler> {};

TEST_P(RoomCompiles, EveryHullFilledNothingReported) {
    if (std::string why = qbsp::unavailable(GetParam()); !why.empty()) GTEST_SKIP() << why;

    std::optional<std::string> scene = fx::read_file_if(ROOM_3DS);
    ASSERT_TRUE(scene) << "cannot read " << ROOM_3DS;
    e2e::TempDir dir;
    dir.write("room.3ds", *scene);
    e2e::Run run = e2e::run_brennik(dir, {"room"});
    ASSERT_EQ(run.code, 0) << run.out;
    std::string map = dir.read("room.map").value_or("") + dir.read("room.ent").value_or("");

    qbsp::Result r = qbsp::compile(GetParam(), map, "room");
    EXPECT_FALSE(r.timed_out) << r.output;
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_TRUE(r.bsp) << "no room.bsp written:\n" << r.output;
    EXPECT_EQ(qbsp::problems(r.output), std::vector<std::string>{}) << r.output;
}

// Both run when present; each skips with the reason when it cannot.
INSTANTIATE_TEST_SUITE_P(Example, RoomCompiles,
                         testing::Values(qbsp::Compiler::Id, qbsp::Compiler::Ericw),
                         [](const testing::TestParamInfo<qbsp::Compiler>& p) {
                             return qbsp::case_name(p.param);
                         });

} // namespace
