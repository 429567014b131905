/*
 * Drives a text editor by motions, typing, erasing and mouse placement, and checks its text, caret
 * and selection, given as byte offsets. The fixture starts each test with a three-line text that
 * mixes CR LF, LF and a two-byte character, so a step that counts bytes or splits a break lands on
 * a wrong offset. Tables of cases carry the edits and a walk of the caret. A recording observer at
 * the end checks what the editor reports around each change.
 */
#include "app/page_source/text_buffer.h"
#include "app/page_source/text_editor.h"
#include "tests/unit/text_fixtures.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace wendaro::testing {
namespace {

class TextEditorTest : public ::testing::Test {
protected:
    TextEditorTest() { editor.set_text("one\r\ntw\xC3\xA9\nthree"); }

    // Declared before the editor, which is constructed with it: members are built in this order
    // and destroyed in the reverse.
    FixedAdvances advances;
    TextEditor editor{advances};
};

TEST_F(TextEditorTest, InsertsAndDeletesAtStartMiddleAndEnd)
{
    struct Case {
        const char* name;
        std::vector<Motion> moves;
        std::string typed;
        // Empty when the case erases nothing. Otherwise the motion tells which way and how far to
        // erase: Left is backspace, Right is delete.
        std::optional<Motion> erase;
        std::string text;
        std::size_t caret;
    };
    // Deleting a word from 3 takes the CR LF and the word after it, up to 9, as WordRight stops at
    // a word's end. A byte that is no UTF-8 goes in as the three-byte replacement character, which
    // puts the caret at 3.
    const Case cases[] = {
        {"type at start", {}, "<a>", {}, "<a>one\r\ntw\xC3\xA9\nthree", 3},
        {"type in the middle", {Motion::Down, Motion::Right}, "xy", {}, "one\r\ntxyw\xC3\xA9\nthree", 8},
        {"type at end", {Motion::TextEnd}, "\xE2\x82\xAC", {}, "one\r\ntw\xC3\xA9\nthree\xE2\x82\xAC", 18},
        {"break typed", {Motion::Right}, "\n", {}, "o\nne\r\ntw\xC3\xA9\nthree", 2},
        {"backspace at start", {}, "", Motion::Left, "one\r\ntw\xC3\xA9\nthree", 0},
        {"backspace over a multi-byte character",
         {Motion::Down, Motion::LineEnd},
         "",
         Motion::Left,
         "one\r\ntw\nthree",
         7},
        {"backspace joins lines over CR LF",
         {Motion::Down, Motion::LineStart},
         "",
         Motion::Left,
         "onetw\xC3\xA9\nthree",
         3},
        {"delete at end", {Motion::TextEnd}, "", Motion::Right, "one\r\ntw\xC3\xA9\nthree", 15},
        {"delete in the middle", {Motion::Right}, "", Motion::Right, "oe\r\ntw\xC3\xA9\nthree", 1},
        {"delete a word", {Motion::WordRight}, "", Motion::WordRight, "one\nthree", 3},
        {"bad bytes typed", {}, "\xFF", {}, "\xEF\xBF\xBDone\r\ntw\xC3\xA9\nthree", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Also brings the caret back to the start, which the cases without moves rely on.
        editor.set_text("one\r\ntw\xC3\xA9\nthree");
        for (Motion move : c.moves)
            editor.move(move, false);
        if (!c.typed.empty()) editor.insert(c.typed);
        if (c.erase) editor.erase(*c.erase);
        EXPECT_EQ(editor.buffer().text(), c.text);
        EXPECT_EQ(editor.caret(), c.caret);
        // Line breaks may have been added or joined, so the edited buffer's count is held against
        // one indexed afresh.
        TextBuffer fresh;
        fresh.assign(c.text);
        EXPECT_EQ(editor.buffer().line_count(), fresh.line_count());
    }
}

TEST_F(TextEditorTest, CaretStepsOverLineBreaksAndWholeCharacters)
{
    // "one\r\ntw\xC3\xA9\nthree": lines start at 0, 5 and 10.
    struct Case {
        Motion motion;
        std::size_t caret;
    };
    // Each step starts where the one before ended, so the order matters. Up from 7 keeps column
    // two and lands on 2. PageDown from 0 lands at the text's end, 15, and not at the last line's
    // start, 10.
    const Case walk[] = {
        {Motion::LineEnd, 3},   {Motion::Right, 5},     {Motion::Left, 3},      {Motion::Right, 5},
        {Motion::Right, 6},     {Motion::Right, 7},     {Motion::Right, 9},     {Motion::Right, 10},
        {Motion::Left, 9},      {Motion::Left, 7},      {Motion::Up, 2},        {Motion::Down, 7},
        {Motion::Down, 12},     {Motion::TextEnd, 15},  {Motion::Right, 15},    {Motion::WordLeft, 10},
        {Motion::WordLeft, 5},  {Motion::WordRight, 9}, {Motion::TextStart, 0}, {Motion::Left, 0},
        {Motion::PageDown, 15}, {Motion::PageUp, 0},
    };
    for (const Case& step : walk) {
        // The 5 is more than the text's three lines, so both page motions run past its ends.
        editor.move(step.motion, false, 5);
        // Stops at the first wrong caret, since the later steps would start from the wrong place.
        ASSERT_EQ(editor.caret(), step.caret) << "after motion " << static_cast<int>(step.motion);
    }
}

TEST_F(TextEditorTest, UpAndDownKeepTheirColumnOverShortLines)
{
    editor.set_text("abcdef\nx\nabcdef");
    editor.move(Motion::LineEnd, false);
    editor.move(Motion::Down, false);
    // The lines start at 0, 7 and 9. Column six does not fit in the short line, so the caret waits
    // at its end, 8, and comes back to column six at 15.
    EXPECT_EQ(editor.caret(), 8u);
    editor.move(Motion::Down, false);
    EXPECT_EQ(editor.caret(), 15u);
    editor.move(Motion::Up, false);
    editor.move(Motion::Left, false);
    editor.move(Motion::Down, false);
    // Up gives 8 and Left 7, which is column zero, so Down goes to the start of the last line.
    EXPECT_EQ(editor.caret(), 9u) << "a horizontal move sets a new column";
}

TEST_F(TextEditorTest, SelectsByShiftMouseWordAndAll)
{
    editor.move(Motion::Right, false);
    editor.move(Motion::Down, true);
    // Shift keeps the anchor at 1 while Down moves the caret to column one of the next line, 6.
    EXPECT_EQ(editor.selected_text(), "ne\r\nt");
    editor.move(Motion::Left, false);
    EXPECT_FALSE(editor.has_selection());
    EXPECT_EQ(editor.caret(), 1u) << "Left collapses to the selection's start";
    editor.place(1, 12, false);
    // Places take a line and a horizontal position. 1000 lies past the line's end and stops there,
    // and true extends the selection from the last place.
    editor.place(2, 1000, true);
    EXPECT_EQ(editor.selected_text(), "w\xC3\xA9\nthree");
    // Typing replaces the selection, here from 6 to the end, with its line break.
    editor.insert("X");
    EXPECT_EQ(editor.buffer().text(), "one\r\ntX");
    editor.place(0, 15, false);
    editor.select_word();
    EXPECT_EQ(editor.selected_text(), "one");
    editor.select_all();
    EXPECT_EQ(editor.selected_text(), editor.buffer().text());
}

TEST_F(TextEditorTest, AroundTheCaretStaysInItsLine)
{
    editor.set_text("first\n\xC3\xA9\xC3\xA9qrst\r\nlast");
    editor.move(Motion::Down, false);
    editor.move(Motion::Right, false);
    // The caret is at 8, after the first of the two-byte characters. The line's start leaves one
    // character before it, and two follow, counted in characters and not bytes.
    const TextEditor::Range near = editor.around_caret(2);
    EXPECT_EQ(editor.buffer().text().substr(near.from, near.to - near.from), "\xC3\xA9\xC3\xA9q");
    const TextEditor::Range whole = editor.around_caret(100);
    // The range stops before the CR LF, however much is asked for.
    EXPECT_EQ(editor.buffer().text().substr(whole.from, whole.to - whole.from), "\xC3\xA9\xC3\xA9qrst");
}

// What an observer hears: the bytes about to go as they still stand, and
// those that came as they then stand.
class RecordingObserver : public TextEditor::Observer {
public:
    explicit RecordingObserver(const TextEditor& editor) : m_editor(editor) {}
    void replacing(std::size_t from, std::size_t to) override
    {
        // Reads the buffer during the call, so the bytes are found only if the editor calls before
        // it changes them.
        heard.push_back("- " + std::to_string(from) + " " + m_editor.buffer().text().substr(from, to - from));
    }
    void replaced(std::size_t from, std::size_t inserted) override
    {
        // An erase inserts nothing, so its entry ends after the offset.
        heard.push_back("+ " + std::to_string(from) + " " + m_editor.buffer().text().substr(from, inserted));
    }
    std::vector<std::string> heard;

private:
    const TextEditor& m_editor;
};

TEST_F(TextEditorTest, TellsItsObserverOfEveryChangeBeforeAndAfter)
{
    RecordingObserver observer(editor);
    editor.set_observer(&observer);
    editor.move(Motion::Down, false);
    editor.insert("x");
    editor.move(Motion::Right, true);
    editor.insert("\xE2\x82\xAC");
    editor.erase(Motion::Left);
    editor.move(Motion::LineEnd, false);
    editor.erase(Motion::Right);
    editor.set_text("new");
    // The observer is local and the editor outlives it, so it is taken off before the test ends.
    // The insert after this must add no entry.
    editor.set_observer(nullptr);
    editor.insert("unheard");
    // Entries come in pairs, removal first, and caret moves leave none. Typing over the selected t
    // is one pair, not an erase and an insert. Setting the text reports the whole old text as
    // going.
    EXPECT_EQ(observer.heard,
              (std::vector<std::string>{"- 5 ", "+ 5 x", "- 6 t", "+ 6 \xE2\x82\xAC", "- 6 \xE2\x82\xAC", "+ 6 ",
                                        "- 9 \n", "+ 9 ", "- 0 one\r\nxw\xC3\xA9three", "+ 0 new"}));
}

} // namespace
} // namespace wendaro::testing
