#include "app/window/gtk_controls.h"
#include "platform/text/readable_text.h"
#include "tests/display/widgets.h"
#include "tests/display/x_server.h"
#include "tests/support/main_loop.h"
#include "tests/support/pages.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <string>

namespace wendaro::testing {
namespace {

class EntryTextBoxTest : public ::testing::Test {
protected:
    EntryTextBoxTest()
    {
        box.show_with(lag);
        box.connect([this] { ++changes; });
        window.set_child(box.widget());
        window.present();
        iterate_until([this] { return box.widget().get_width() > 0; });
    }

    ~EntryTextBoxTest() override { window.unset_child(); }

    Gtk::Window window;
    bool lagging = false;
    DisplayLag lag{[this] { return lagging; }};
    EntryTextBox box{"http://start.test"};
    int changes = 0;
};

TEST_F(EntryTextBoxTest, GivesBackTheWholeTextWrittenUntilTheUserEditsIt)
{
    struct Case {
        std::string_view name;
        std::string text;
    } cases[] = {
        {"short", "http://a.test/"},
        // More than the entry would keep, in bytes and in characters.
        {"200,000 characters", "http://a.test/" + repeated("x", 200'000)},
        {"a run of 100,000 marks", "http://a.test/a" + repeated("\u0301", 100'000)},
        {"100,000 two-byte characters", "http://a.test/" + repeated("\u00e9", 100'000)},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        changes = 0;
        box.set_text(test.text);
        EXPECT_EQ(changes, 1);
        EXPECT_EQ(box.text(), test.text);
        EXPECT_EQ(box.widget().get_text(), Glib::ustring(std::string(readable_part(test.text))));
    }
    // The user's edit, at the end of what the box shows: from now on the box
    // gives back what it shows.
    const std::string before = box.widget().get_text();
    changes = 0;
    click(box.widget());
    press_key(box.widget(), XK_End);
    press_key(box.widget(), XK_BackSpace);
    ASSERT_TRUE(iterate_until([&] { return std::string(box.widget().get_text()) != before; }));
    EXPECT_EQ(box.text(), before.substr(0, before.size() - std::string_view("\u00e9").size()));
    EXPECT_EQ(changes, 0);
}

// A write that waits to show does not go over what the user types
// meanwhile into what the box still shows.
TEST_F(EntryTextBoxTest, WhatTheUserTypesBeforeAWriteShowsStaysTheirs)
{
    lagging = true;
    box.set_text("http://program.test/");
    EXPECT_EQ(box.text(), "http://program.test/");
    EXPECT_EQ(box.widget().get_text(), "http://start.test");
    // GTK's change, as the user's typing makes it.
    box.widget().set_text("http://start.test/typed");
    // As the lag shows what waits, when its time has come.
    lag.show_waiting();
    EXPECT_EQ(box.widget().get_text(), "http://start.test/typed");
    EXPECT_EQ(box.text(), "http://start.test/typed");
}

} // namespace
} // namespace wendaro::testing
