// A container that gives each child a fixed rectangle, whatever the child
// would ask for: the window's layout is in pixels and stays put. Children
// added later lie above those added before; Tab follows the order set, not
// the geometry.
#pragma once

#include <glibmm/extraclassinit.h>
#include <gtkmm.h>

#include <functional>
#include <string_view>
#include <vector>

namespace wendaro {

// How Tab enters a control, in the direction given; false when the control
// takes no focus.
using FocusEntry = std::function<bool(Gtk::DirectionType)>;

// One stop of a tab order: Tab enters the widget through entry, or GTK's own
// way when there is none.
struct TabStop {
    Gtk::Widget* widget;
    FocusEntry entry;
};

// gtkmm wraps no focus vfunc: this sets GTK's own, on the class.
class TabOrderClassInit : public Glib::ExtraClassInit {
protected:
    TabOrderClassInit();
};

class PlacedArea : public TabOrderClassInit, public Gtk::Widget {
public:
    PlacedArea();
    ~PlacedArea() override;
    PlacedArea(const PlacedArea&) = delete;
    PlacedArea& operator=(const PlacedArea&) = delete;

    void put(Gtk::Widget& child, const Gdk::Rectangle& place);
    void set_tab_order(std::vector<TabStop> order) { m_tab_order = std::move(order); }

protected:
    void measure_vfunc(Gtk::Orientation orientation, int for_size, int& minimum, int& natural, int& minimum_baseline,
                       int& natural_baseline) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;

private:
    friend struct TabOrderFocus;
    struct Placed {
        Gtk::Widget* widget;
        Gdk::Rectangle place;
    };
    bool focus_along_tab_order(GtkDirectionType direction);

    std::vector<Placed> m_children;
    std::vector<TabStop> m_tab_order;
};

// A group frame: its caption and border beneath the children it holds, which
// are placed from its own top-left corner.
class GroupFrame final : public PlacedArea {
public:
    explicit GroupFrame(std::string_view caption);
    ~GroupFrame() override;

protected:
    void size_allocate_vfunc(int width, int height, int baseline) override;

private:
    Gtk::Frame m_frame;
};

} // namespace wendaro
