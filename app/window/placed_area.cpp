#include "app/window/placed_area.h"

#include <algorithm>

namespace wendaro {

struct TabOrderFocus {
    // GTK's own focus, for the arrow keys.
    static inline gboolean (*parent_focus)(GtkWidget*, GtkDirectionType) = nullptr;

    static void class_init(void* g_class, void*)
    {
        auto* const widget_class = GTK_WIDGET_CLASS(g_class);
        parent_focus = widget_class->focus;
        widget_class->focus = focus;
    }

    static gboolean focus(GtkWidget* widget, GtkDirectionType direction)
    {
        auto* const area = dynamic_cast<PlacedArea*>(Glib::wrap(widget));
        if (area && (direction == GTK_DIR_TAB_FORWARD || direction == GTK_DIR_TAB_BACKWARD))
            return area->focus_along_tab_order(direction);
        return parent_focus(widget, direction);
    }
};

TabOrderClassInit::TabOrderClassInit() : Glib::ExtraClassInit(TabOrderFocus::class_init) {}

PlacedArea::PlacedArea() : Glib::ObjectBase("WendaroPlacedArea")
{
    set_overflow(Gtk::Overflow::HIDDEN);
}

PlacedArea::~PlacedArea()
{
    for (const Placed& child : m_children)
        child.widget->unparent();
}

void PlacedArea::put(Gtk::Widget& child, const Gdk::Rectangle& place)
{
    child.insert_at_end(*this);
    m_children.push_back({&child, place});
}

// Asks for nothing: the container's own place decides its size.
void PlacedArea::measure_vfunc(Gtk::Orientation, int, int& minimum, int& natural, int& minimum_baseline,
                               int& natural_baseline) const
{
    minimum = natural = 0;
    minimum_baseline = natural_baseline = -1;
}

void PlacedArea::size_allocate_vfunc(int, int, int)
{
    for (const Placed& child : m_children)
        child.widget->size_allocate(child.place, -1);
}

namespace {

// Hidden children, and those that take no focus, refuse it and are passed.
bool enter(const TabStop& stop, Gtk::DirectionType direction)
{
    if (!stop.entry) return stop.widget->child_focus(direction);
    return stop.widget->get_visible() && stop.widget->is_sensitive() && stop.entry(direction);
}

} // namespace

// Each control is one stop, whatever focusable parts it holds: Tab from
// inside it goes on to the next. The page in the browser moves the focus
// through its own elements itself and hands on only the Tab it has no use
// for. A frame is no stop: Tab moves along its own order.
bool PlacedArea::focus_along_tab_order(GtkDirectionType direction)
{
    const auto gtk_direction = static_cast<Gtk::DirectionType>(direction);
    std::vector<TabStop> order = m_tab_order;
    if (direction == GTK_DIR_TAB_BACKWARD) std::reverse(order.begin(), order.end());
    auto next = order.begin();
    if (Gtk::Widget* const current = get_focus_child()) {
        next =
            std::find_if(order.begin(), order.end(), [current](const TabStop& stop) { return stop.widget == current; });
        if (next == order.end()) return false;
        if (dynamic_cast<PlacedArea*>(current) && current->child_focus(gtk_direction)) return true;
        ++next;
    }
    for (; next != order.end(); ++next)
        if (enter(*next, gtk_direction)) return true;
    return false;
}

GroupFrame::GroupFrame(std::string_view caption)
    : Glib::ObjectBase("WendaroGroupFrame"), m_frame(Glib::ustring(std::string(caption)))
{
    m_frame.insert_at_start(*this);
}

GroupFrame::~GroupFrame()
{
    m_frame.unparent();
}

void GroupFrame::size_allocate_vfunc(int width, int height, int baseline)
{
    m_frame.size_allocate(Gtk::Allocation(0, 0, width, height), -1);
    PlacedArea::size_allocate_vfunc(width, height, baseline);
}

} // namespace wendaro
