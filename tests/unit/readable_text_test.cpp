/*
 * Cuts long texts with readable_part and compares what is left with the expected part. The limits
 * come from readable_characters and readable_marks, so most cases follow when those change.
 */
#include "platform/text/readable_text.h"
#include "tests/support/pages.h"

#include <gtest/gtest.h>

#include <string>

namespace wendaro::testing {
namespace {

TEST(ReadablePart, EndsOnACharacterAtTheFirstBoundPassed)
{
    const std::size_t most = readable_characters;
    // An e with exactly as many combining accents as a run may have. One accent more and the text
    // ends there, though it is far below the character bound.
    const std::string run = "e" + repeated("\u0301", readable_marks);
    // Marks count as characters too. The case of mixed marks spells out its bound: ten groups of
    // three are 30 marks, so it must change along with readable_marks.
    struct Case {
        std::string_view name;
        std::string text;
        std::string shown;
    } cases[] = {
        {"short", "http://a.test/", "http://a.test/"},
        {"as many as it shows", repeated("x", most), repeated("x", most)},
        {"one more", repeated("x", most + 1), repeated("x", most)},
        {"two bytes each", repeated("\u00e9", 2 * most), repeated("\u00e9", most)},
        {"three bytes each", repeated("\u8a9e", most + 1), repeated("\u8a9e", most)},
        {"four bytes each", "x" + repeated("\U0001F600", most), "x" + repeated("\U0001F600", most - 1)},
        // Runs up to the bound, each behind its letter, are text.
        {"runs as long as text has", repeated(run, most),
         repeated(run, most / (readable_marks + 1)) + "e" + repeated("\u0301", most % (readable_marks + 1) - 1)},
        {"a run one longer", "a/" + run + "\u0301/b", "a/" + run},
        {"a run of every kind of mark", "a" + repeated("\u093f\u20dd\u0308", 20),
         "a" + repeated("\u093f\u20dd\u0308", 10)},
        {"a run without a letter", repeated("\u0301", 700'000), repeated("\u0301", readable_marks)},
        {"bytes that are no UTF-8, a character each", repeated("\xff", most + 1), repeated("\xff", most)},
        {"a character cut short at the end", "a\xe8\xaa", "a\xe8\xaa"},
    };
    // The trace names the failing case, as the texts are too long to tell apart.
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(readable_part(test.text), test.shown);
    }
}

} // namespace
} // namespace wendaro::testing
