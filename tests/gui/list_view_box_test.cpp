#include "app/window/list_view_box.h"
#include "platform/text/readable_text.h"
#include "tests/display/widgets.h"
#include "tests/display/x_server.h"
#include "tests/support/main_loop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
    TextPool texts;
    ListViewBox list{texts};
    int clicks = 0;
};

TEST_F(ListViewBoxTest, ReadsBackBatchedAppendsAndRaisesTheClickOncePerSelection)
{
    for (int i = 0; i < 1000; ++i)
        list.append("http://" + std::to_string(i) + ".test");
    EXPECT_EQ(list.count(), 1000);
    EXPECT_EQ(*list.entry_at(999), "http://999.test");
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

// The user's keys on the row that has the focus: each choice selects that
// row and raises the click once, also on the row selected already.
TEST_F(ListViewBoxTest, SpaceEnterAndArrowKeysChooseARowOnce)
{
    struct Case {
        const char* name;
        guint keyval;
        ListIndex chosen;
    } cases[] = {{"Space", GDK_KEY_space, 3}, {"Enter", GDK_KEY_Return, 3}, {"Down", GDK_KEY_Down, 4}};
    for (int i = 0; i < 10; ++i)
        list.append("http://" + std::to_string(i) + ".test");
    wait_for_frame(list.widget());
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        list.select(3);
        ASSERT_TRUE(list.focus_row(Gtk::DirectionType::TAB_FORWARD));
        clicks = 0;
        point_at(list.widget());
        press_key(list.widget(), test.keyval);
        EXPECT_TRUE(iterate_until([&] { return clicks > 0; }));
        settle();
        EXPECT_EQ(clicks, 1);
        EXPECT_EQ(list.selected_index(), test.chosen);
    }
}

void collect_label_texts(Gtk::Widget& root, std::vector<std::string>& texts)
{
    if (auto* const label = dynamic_cast<Gtk::Label*>(&root)) texts.push_back(label->get_text());
    for (Gtk::Widget* child = root.get_first_child(); child; child = child->get_next_sibling())
        collect_label_texts(*child, texts);
}

// A row shows what a person can read of its entry; the entry stays whole.
TEST_F(ListViewBoxTest, RowsShowTheReadablePartOfALongEntry)
{
    std::string marks = "http://b.test/a";
    while (marks.size() < 2'000'000)
        marks += "\u0301";
    const std::vector<std::string> entries = {"http://a.test/" + std::string(2'000'000, 'x'), marks, "http://c.test/"};
    for (const std::string& entry : entries)
        list.append(entry);
    wait_for_frame(list.widget());
    std::vector<std::string> readable;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(*list.entry_at(static_cast<ListIndex>(i)), entries[i]);
        readable.emplace_back(readable_part(entries[i]));
    }
    std::vector<std::string> shown;
    collect_label_texts(list.widget(), shown);
    EXPECT_EQ(shown, readable);
    EXPECT_EQ(list_entries(list.widget()), readable);
}

// The walk appends each link to both lists, and a page it comes back to
// brings the same links again: one text for all of them.
TEST_F(ListViewBoxTest, EntriesThatRepeatAnAddressShareItsTextAcrossLists)
{
    ListViewBox history{texts};
    const std::string long_address = "http://long.test/" + std::string(2'000'000, 'x');
    for (int step = 0; step < 3; ++step) {
        list.append(long_address);
        history.append(long_address);
    }
    list.append(std::string(long_address) + "y");
    EXPECT_EQ(texts.size(), 2U);
    for (ListIndex i = 0; i < 3; ++i) {
        EXPECT_EQ(list.entry_at(i), list.entry_at(0));
        EXPECT_EQ(history.entry_at(i), list.entry_at(0));
    }
    EXPECT_NE(list.entry_at(3), list.entry_at(0));
    list.clear();
    history.clear();
    EXPECT_EQ(texts.size(), 0U) << "the texts go with the last entries that hold them";
}

int labels_in(Gtk::Widget& root)
{
    int labels = GTK_IS_LABEL(root.gobj()) ? 1 : 0;
    for (Gtk::Widget* child = root.get_first_child(); child; child = child->get_next_sibling())
        labels += labels_in(*child);
    return labels;
}

// List2 is never shown: its rows stay without content, until a list is on
// screen for the first time.
TEST(ListViewBoxRows, GetTheirTextsOnlyOnceTheListIsOnScreen)
{
    TextPool texts;
    ListViewBox list{texts};
    for (int i = 0; i < 10; ++i)
        list.append("http://" + std::to_string(i) + ".test");
    EXPECT_EQ(*list.entry_at(9), "http://9.test");
    Gtk::Window window;
    list.widget().set_visible(false);
    window.set_child(list.widget());
    window.present();
    wait_for_frame(window);
    EXPECT_EQ(labels_in(list.widget()), 0);
    list.show();
    wait_for_frame(window);
    EXPECT_EQ(labels_in(list.widget()), 10);
    window.unset_child();
}

// The list's model: the same object for a position each time, none past the
// end, and what it tells its watchers, once for each batch.
TEST(EntryModel, GivesTheSameObjectForAPositionAndTellsEachBatchOnce)
{
    EntryModel model;
    std::vector<std::vector<guint>> changes;
    g_signal_connect(model.list(), "items-changed",
                     G_CALLBACK(+[](GListModel*, guint position, guint removed, guint added, gpointer record) {
                         static_cast<std::vector<std::vector<guint>>*>(record)->push_back({position, removed, added});
                     }),
                     &changes);
    model.append({share("http://a.test"), share("http://b.test"), share("http://c.test")});
    model.append({share("http://d.test")});
    EXPECT_EQ(g_list_model_get_n_items(model.list()), 4u);
    auto* const second = GTK_STRING_OBJECT(g_list_model_get_item(model.list(), 1));
    auto* const again = GTK_STRING_OBJECT(g_list_model_get_item(model.list(), 1));
    EXPECT_EQ(second, again);
    EXPECT_STREQ(gtk_string_object_get_string(second), "http://b.test");
    EXPECT_EQ(g_list_model_get_item(model.list(), 4), nullptr);
    model.clear();
    EXPECT_STREQ(gtk_string_object_get_string(second), "http://b.test") << "a holder keeps its object";
    g_object_unref(second);
    g_object_unref(again);
    model.append({share("http://e.test")});
    EXPECT_EQ(*model.at(0), "http://e.test");
    EXPECT_EQ(changes, (std::vector<std::vector<guint>>{{0, 0, 3}, {3, 0, 1}, {0, 4, 0}, {0, 0, 1}}));
}

} // namespace
} // namespace wendaro::testing
