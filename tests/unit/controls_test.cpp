#include "tests/doubles/memory_controls.h"

#include <gtest/gtest.h>

namespace wendaro::testing {
namespace {

TEST(ListBox, KeepsEntriesInTheOrderAdded)
{
    MemoryListBox list;
    list.append("B");
    list.append("A");
    list.append("B");
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(*list.entry_at(0), "B");
    EXPECT_EQ(*list.entry_at(1), "A");
    EXPECT_EQ(*list.entry_at(2), "B");
    EXPECT_THROW((void)list.entry_at(3), ControlError);
    EXPECT_THROW((void)list.entry_at(-1), ControlError);
}

TEST(ListBox, RefusesTheEntryPast32767)
{
    MemoryListBox list;
    list.entries.assign(32'766, "x");
    EXPECT_FALSE(list.full());
    list.append("last");
    EXPECT_TRUE(list.full());
    EXPECT_EQ(list.count(), 32'767);
    EXPECT_THROW(list.append("one too many"), ControlError);
    EXPECT_EQ(*list.entry_at(32'766), "last");
}

TEST(ListBox, SelectingRaisesTheClickEveryTimeAndOnlyForAnEntry)
{
    MemoryListBox list;
    int clicks = 0;
    list.connect([&] { ++clicks; });
    // A refused selection must not raise a click: the count of 2 comes from the two selections of
    // entry 0 alone.
    EXPECT_THROW(list.select(0), ControlError);
    list.append("only");
    list.select(0);
    list.select(0);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(list.selected_index(), 0);
}

TEST(TextBox, EveryWriteRaisesTheChangeOnce)
{
    MemoryTextBox box("same");
    int changes = 0;
    box.connect([&] { ++changes; });
    // Writing the text already there counts as a change too.
    box.set_text("same");
    box.set_text("other");
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(box.text(), "other");
}

} // namespace
} // namespace wendaro::testing
