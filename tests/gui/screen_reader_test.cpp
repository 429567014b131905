// Text1 as a screen reader reads it: through the accessibility tree, from a
// process of its own, on a session bus and a display of the test's own.
#include "app/source_view/source_view.h"
#include "app/source_view/text_area.h"
#include "app/window/form1_window.h"
#include "tests/display/widgets.h"
#include "tests/doubles/window_doubles.h"
#include "tests/support/main_loop.h"
#include "tests/support/pages.h"

#include <glib-unix.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace wendaro::testing {
namespace {

using namespace std::chrono_literals;

// What the screen reader wrote, by name.
class Reading {
public:
    void add(std::string name, std::string value) { m_values.emplace(std::move(name), std::move(value)); }
    std::string operator[](const std::string& name) const
    {
        const auto found = m_values.find(name);
        return found == m_values.end() ? "(nothing of " + name + ")" : found->second;
    }

private:
    std::map<std::string, std::string> m_values;
};

// Each entry of the record: a line with its name and its length in bytes,
// then its value and a line break.
Reading parse_record(const std::string& record)
{
    Reading reading;
    for (std::size_t at = 0; at < record.size();) {
        const std::size_t end_of_header = record.find('\n', at);
        std::istringstream header(record.substr(at, end_of_header - at));
        std::string name;
        std::size_t length = 0;
        header >> name >> length;
        reading.add(name, record.substr(end_of_header + 1, length));
        at = end_of_header + 1 + length + 1;
    }
    return reading;
}

// tests/gui/screen_reader.py, reading Text1 as soon as it starts, then
// hearing its changes until its input ends. Every wait iterates the main
// loop: the window answers the reader meanwhile.
class ScreenReader {
public:
    explicit ScreenReader(const std::vector<long>& offsets)
    {
        std::vector<std::string> argv{WENDARO_PYTHON, WENDARO_SCREEN_READER, std::to_string(getpid()), "Page source",
                                      m_record.string()};
        for (const long offset : offsets)
            argv.push_back(std::to_string(offset));
        Glib::spawn_async_with_pipes("", argv, Glib::SpawnFlags::DO_NOT_REAP_CHILD, {}, &m_pid, &m_input, &m_output,
                                     nullptr);
        g_child_watch_add(m_pid, &ScreenReader::ended, this);
        m_said_watch =
            g_unix_fd_add(m_output, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP), &ScreenReader::said, this);
    }
    ~ScreenReader()
    {
        if (!m_status) kill(m_pid, SIGKILL);
        iterate_until([this] { return m_status.has_value(); });
        if (m_said_watch != 0) g_source_remove(m_said_watch);
        if (m_input >= 0) close(m_input);
        close(m_output);
        std::filesystem::remove(m_record);
    }
    ScreenReader(const ScreenReader&) = delete;
    ScreenReader& operator=(const ScreenReader&) = delete;

    // Once it has read Text1 and hears its changes.
    bool listening()
    {
        return iterate_until([this] { return m_said.find("listening\n") != std::string::npos || m_status; }, 90s) &&
               !m_status;
    }

    // Ends its hearing and gives what it read and heard.
    Reading finish()
    {
        close(m_input);
        m_input = -1;
        EXPECT_TRUE(iterate_until([this] { return m_status.has_value(); }, 90s));
        EXPECT_TRUE(m_status && g_spawn_check_wait_status(*m_status, nullptr)) << "the screen reader failed";
        std::ifstream file(m_record, std::ios::binary);
        return parse_record(std::string(std::istreambuf_iterator<char>(file), {}));
    }

private:
    static void ended(GPid pid, gint status, gpointer self)
    {
        g_spawn_close_pid(pid);
        static_cast<ScreenReader*>(self)->m_status = status;
    }
    static gboolean said(gint fd, GIOCondition, gpointer data)
    {
        auto* const self = static_cast<ScreenReader*>(data);
        char bytes[256];
        const ssize_t count = read(fd, bytes, sizeof bytes);
        if (count > 0) self->m_said.append(bytes, static_cast<std::size_t>(count));
        if (count > 0) return G_SOURCE_CONTINUE;
        self->m_said_watch = 0;
        return G_SOURCE_REMOVE;
    }

    const std::filesystem::path m_record =
        std::filesystem::path(WENDARO_TEST_OUTPUT) / ("screen-reader-" + std::to_string(getpid()));
    Glib::Pid m_pid = 0;
    int m_input = -1;
    int m_output = -1;
    guint m_said_watch = 0;
    std::string m_said;
    std::optional<int> m_status;
};

class ScreenReaderTest : public ::testing::Test {
protected:
    ScreenReaderTest()
    {
        window->present();
        EXPECT_TRUE(iterate_until([this] { return window->get_child()->get_width() > 0; }));
    }

    SourceView& text1() { return widget_named<SourceView>(*window, "Text1"); }
    void press(guint key, int times = 1, GdkModifierType state = GdkModifierType(0))
    {
        for (int i = 0; i < times; ++i)
            emit_key_pressed(text1().text_area(), key, state);
    }

    ShortSleeper sleeper;
    RepeatingRandom random{{0.5F}};
    std::unique_ptr<Form1Window> window = std::make_unique<Form1Window>(sleeper, random);
};

#if WENDARO_ACCESSIBLE_TEXT

long characters(std::string_view text)
{
    return g_utf8_strlen(text.data(), static_cast<gssize>(text.size()));
}

std::string character_at(const std::string& text, long offset)
{
    const char* const character = g_utf8_offset_to_pointer(text.c_str(), offset);
    return std::string(character, static_cast<std::size_t>(g_utf8_next_char(character) - character));
}

// What the reader writes of the text at an offset: where it starts and
// ends, in characters, and the text.
std::string found(long start, std::string_view text)
{
    return std::to_string(start) + " " + std::to_string(start + characters(text)) + " " + std::string(text);
}

TEST_F(ScreenReaderTest, ReadsTheWholePageSourceTheCaretTheSelectionAndEachChange)
{
    const std::string first_line = "<p>The quick brown fox.</p>\r\n";
    const std::string long_line = repeated("<a href=\"http://127.0.0.1/\u8a9e\">\u00e9</a> ", 20'000) + "\n";
    const std::string last_line = "<p>caf\u00e9 \U0001F600 end</p>\n";
    const std::string page = first_line + long_line + last_line;
    text1().set_text(page);
    press(GDK_KEY_Down, 2);
    press(GDK_KEY_Right, 5);
    press(GDK_KEY_Right, 3, GDK_SHIFT_MASK);
    const long quick = characters("<p>The ");
    const long deep = characters(first_line) + characters(long_line) / 2;
    const long last = characters(first_line + long_line);
    const long smiley = last + characters("<p>caf\u00e9 ");
    ScreenReader reader({quick, deep, smiley});
    ASSERT_TRUE(reader.listening());
    text1().set_text("<p>next page</p>");
    press(GDK_KEY_End);
    press(GDK_KEY_exclam);
    const Reading read = reader.finish();

    EXPECT_EQ(read["has_text"], "yes");
    EXPECT_EQ(read["count"], std::to_string(characters(page)));
    EXPECT_EQ(read["text"], page);
    EXPECT_EQ(read["line@" + std::to_string(quick)], found(0, first_line));
    EXPECT_EQ(read["word@" + std::to_string(quick)], found(quick, "quick "));
    EXPECT_EQ(read["character@" + std::to_string(deep)], found(deep, character_at(page, deep)));
    EXPECT_EQ(read["line@" + std::to_string(deep)], found(characters(first_line), long_line));
    EXPECT_EQ(read["character@" + std::to_string(smiley)], found(smiley, "\U0001F600"));
    EXPECT_EQ(read["line@" + std::to_string(smiley)], found(last, last_line));
    EXPECT_EQ(read["caret"], std::to_string(last + 8));
    EXPECT_EQ(read["selections"], std::to_string(last + 5) + "-" + std::to_string(last + 8));
    // The page that went is sent as far as a screen reader speaks it.
    const std::string spoken =
        page.substr(0, static_cast<std::size_t>(g_utf8_offset_to_pointer(page.c_str(), 1000) - page.c_str()));
    EXPECT_EQ(read["change0"], "delete 0 " + std::to_string(characters(page)) + " " + spoken);
    EXPECT_EQ(read["change1"], "insert 0 16 <p>next page</p>");
    EXPECT_EQ(read["change2"], "insert 16 1 !");
    EXPECT_EQ(read["change3"], "(nothing of change3)");
}

#else

// GTK 4.8 gives a widget of the program's own no text to read.
TEST_F(ScreenReaderTest, HearsTheCaretsLineAsTheDescription)
{
    text1().set_text("first line\nthe second line\nthird\n");
    press(GDK_KEY_Down);
    press(GDK_KEY_Right, 4);
    ScreenReader reader({});
    const Reading read = reader.finish();
    EXPECT_EQ(read["has_text"], "no");
    EXPECT_EQ(read["description"], "the second line");
}

#endif

} // namespace
} // namespace wendaro::testing
