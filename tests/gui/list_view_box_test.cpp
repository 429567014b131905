#include "app/window/gtk_controls.h"
#include "tests/display/widgets.h"
#include "tests/support/main_loop.h"

#include <gtest/gtest.h>

#include <string>

namespace wendaro::testing {
namespace {

class ListViewBoxTest : public ::testing::Test {
protected:
    ListViewBoxTest()
    {
        list.connect([this] { ++clicks; });
        list.widget().set_size_request(249, 106);
        window.set_child(list.widget());
        window.present();
        iterate_until([this] { return list.widget().get_height() > 0; });
    }

    ~ListViewBoxTest() override { window.unset_child(); }

    Gtk::Window window;
    ListViewBox list;
    int clicks = 0;
};

TEST_F(ListViewBoxTest, ReadsBackBatchedAppendsAndRaisesTheClickOncePerSelection)
{
    for (int i = 0; i < 1000; ++i)
        list.append("http://" + std::to_string(i) + ".test");
    EXPECT_EQ(list.count(), 1000);
    EXPECT_EQ(list.entry_at(999), "http://999.test");
    // The walk pauses between its appends and its pick: the view lays the
    // rows out meanwhile, and only then can place one.
    wait_for_frame(list.widget());
    list.select(700);
    list.select(700);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(list.selected_index(), 700);
    const auto scrolled = dynamic_cast<Gtk::ScrolledWindow&>(list.widget()).get_vadjustment();
    EXPECT_TRUE(iterate_until([&] { return scrolled->get_value() > 0; }));
    list.clear();
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.selected_index(), -1);
    EXPECT_EQ(clicks, 2);
}

} // namespace
} // namespace wendaro::testing
