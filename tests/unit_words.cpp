// parse_string, the word splitter of KALDOR and of the command line: its
// words, quotes and read position.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kaldor/driver.h"
#include "kaldor/kaldor.h"

namespace {

// Every module's state back to its start, so that no test sees another's
// read position.
class ParseStringTest : public testing::Test {
  protected:
    // Resetting on both sides keeps a position left by an earlier test out of this one, and this
    // test's position out of the next.
    void SetUp() override { kaldor::reset_all(); }
    void TearDown() override { kaldor::reset_all(); }
};

// ---- parse_string -------------------------------------------------------

// The words of a text up to the first empty one.
std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    // The first call hands over the text, and each nullptr call continues from the stored read
    // position. Every word is copied into out before the next call, so the result does not depend
    // on how long the returned pointer stays valid. An empty quoted word stops the loop just as
    // the end of the text does: a "" b gives only a.
    for (const char* w = kaldor::parse_string(text.c_str()); w[0] != '\0';
         w = kaldor::parse_string(nullptr))
        out.emplace_back(w);
    return out;
}

// One case of the table: label names it in a failure message, text is the input, and words is what
// the helper must collect before the first empty word.
struct WordsRow {
    const char* label;
    std::string text;
    std::vector<std::string> words;
};

TEST_F(ParseStringTest, SplitsIntoWords) {
    const std::string long_word(1000, 'w');
    const std::string long_quoted = std::string(300, 'a') + " \t " + std::string(300, 'b');
    // In the row with bytes above 127 the literals are split after \xA0, because a hex escape
    // takes in every hex digit that follows and would swallow the b.
    const std::vector<WordsRow> rows = {
        {"empty text", "", {}},
        {"white space only", " \t\n\v\f\r  ", {}},
        {"blank separated", "scene out", {"scene", "out"}},
        {"every white space separates", "a\tb\nc\vd\fe\rf", {"a", "b", "c", "d", "e", "f"}},
        {"leading and trailing blanks", "   scene   ", {"scene"}},
        {"quoted word keeps its blanks", "\"my scene\" out", {"my scene", "out"}},
        {"word right after closing quote", "\"quoted\"next", {"quoted", "next"}},
        {"two quoted words touching", "\"a b\"\"c d\"", {"a b", "c d"}},
        {"unclosed quote takes the rest", "x \"rest of  the text", {"x", "rest of  the text"}},
        {"quote inside a word is a character", "ab\"cd ef", {"ab\"cd", "ef"}},
        {"empty quoted word ends the list", "a \"\" b", {"a"}},
        {"empty quoted word first", "\"\" a b", {}},
        {"bytes above 127 are no white space",
         "a\xA0"
         "b \x85x",
         {"a\xA0"
          "b",
          "\x85x"}},
        {"a word of 1000 characters", "x " + long_word + " y", {"x", long_word, "y"}},
        {"a quoted word of 606 characters", "\"" + long_quoted + "\"", {long_quoted}},
    };
    for (const WordsRow& r : rows) {
        // A mismatch is reported with the row's label, and the loop still goes on to the remaining
        // rows.
        SCOPED_TRACE(r.label);
        EXPECT_EQ(words(r.text), r.words);
    }
}

TEST_F(ParseStringTest, UsedUpTextKeepsGivingEmptyWords) {
    const std::string text = "one \"two";
    EXPECT_STREQ(kaldor::parse_string(text.c_str()), "one");
    EXPECT_STREQ(kaldor::parse_string(nullptr), "two");
    // Repeated calls check that reading at the end does not move the position past the terminator.
    for (int i = 0; i < 3; ++i) EXPECT_STREQ(kaldor::parse_string(nullptr), "");
}

TEST_F(ParseStringTest, WordsAfterAnEmptyQuotedWordAreStillThere) {
    // The empty word is only the caller's end mark; the read position has
    // moved past both quotes.
    const std::string text = "a \"\" b";
    EXPECT_STREQ(kaldor::parse_string(text.c_str()), "a");
    EXPECT_STREQ(kaldor::parse_string(nullptr), "");
    EXPECT_STREQ(kaldor::parse_string(nullptr), "b");
    EXPECT_STREQ(kaldor::parse_string(nullptr), "");
}

TEST_F(ParseStringTest, NewTextRestartsTheReadPosition) {
    const std::string first = "a b c", second = "x y";
    EXPECT_STREQ(kaldor::parse_string(first.c_str()), "a");
    // The b and c of the first text are still unread here, so the following y and empty word show
    // that they were dropped.
    EXPECT_STREQ(kaldor::parse_string(second.c_str()), "x");
    EXPECT_STREQ(kaldor::parse_string(nullptr), "y");
    EXPECT_STREQ(kaldor::parse_string(nullptr), "");
}

} // namespace
