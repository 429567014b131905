/*
 * Drives a widget through the X server instead of GTK's own event handling. A point in the widget
 * is turned into one in its X window, and from there into root coordinates for the fake pointer
 * events. Clicks and wheel turns share one path that moves the pointer first, while typed text
 * becomes single key presses. The picture is read back from the same X window and written as a
 * PNG.
 */
#include "tests/display/x_server.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/x11/gdkx.h>

#include <cstdlib>
#include <stdexcept>

namespace wendaro::testing {
namespace {

Display* x_display(Gtk::Widget& widget)
{
    return gdk_x11_display_get_xdisplay(widget.get_display()->gobj());
}

// A point of widget in the X window of its surface.
struct SurfacePoint {
    Window surface;
    int x;
    int y;
};

// Goes in two steps: from the widget to its native widget, then to the surface, whose origin may
// lie elsewhere. A point at 10 in a widget that starts at 100, with a surface offset of 12, gives
// 122. Fractions are cut off.
SurfacePoint surface_point(Gtk::Widget& widget, graphene_point_t point)
{
    GtkNative* const native = gtk_widget_get_native(widget.gobj());
    graphene_point_t in_native;
    if (!gtk_widget_compute_point(widget.gobj(), GTK_WIDGET(native), &point, &in_native))
        throw std::runtime_error("test: the widget is not in its window");
    double surface_x = 0;
    double surface_y = 0;
    gtk_native_get_surface_transform(native, &surface_x, &surface_y);
    return {gdk_x11_surface_get_xid(gtk_native_get_surface(native)), static_cast<int>(in_native.x + surface_x),
            static_cast<int>(in_native.y + surface_y)};
}

} // namespace

void point_at(Gtk::Widget& widget)
{
    const SurfacePoint middle = surface_point(widget, GRAPHENE_POINT_INIT(static_cast<float>(widget.get_width()) / 2,
                                                                          static_cast<float>(widget.get_height()) / 2));
    Display* const display = x_display(widget);
    int root_x = 0;
    int root_y = 0;
    Window child = 0;
    // The call needs somewhere to put the child window, though only the root coordinates are used.
    XTranslateCoordinates(display, middle.surface, DefaultRootWindow(display), middle.x, middle.y, &root_x, &root_y,
                          &child);
    // Screen -1 stands for the one the pointer is on.
    XTestFakeMotionEvent(display, -1, root_x, root_y, CurrentTime);
}

namespace {

// Each press is followed by its release without a pause, so that several count as one multiple
// click. The pointer moves once, before the first.
void press_pointer_button(Gtk::Widget& widget, unsigned button, int times = 1)
{
    point_at(widget);
    Display* const display = x_display(widget);
    for (int time = 0; time < times; ++time) {
        XTestFakeButtonEvent(display, button, True, CurrentTime);
        XTestFakeButtonEvent(display, button, False, CurrentTime);
    }
    XFlush(display);
}

} // namespace

void click(Gtk::Widget& widget)
{
    press_pointer_button(widget, 1);
}

void triple_click(Gtk::Widget& widget)
{
    press_pointer_button(widget, 1, 3);
}

void right_click(Gtk::Widget& widget)
{
    press_pointer_button(widget, 3);
}

void middle_click(Gtk::Widget& widget)
{
    press_pointer_button(widget, 2);
}

void press_key(Gtk::Widget& widget, unsigned keysym, unsigned modifier)
{
    Display* const display = x_display(widget);
    const KeyCode code = XKeysymToKeycode(display, keysym);
    const KeyCode modifier_code = modifier ? XKeysymToKeycode(display, modifier) : 0;
    // The modifier goes down before the key and up after it, so that both key events carry it.
    // Code 0 means none was asked for or the keyboard lacks it.
    if (modifier_code) XTestFakeKeyEvent(display, modifier_code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    if (modifier_code) XTestFakeKeyEvent(display, modifier_code, False, CurrentTime);
    XFlush(display);
}

void type_text(Gtk::Widget& widget, std::string_view text)
{
    Display* const display = x_display(widget);
    for (const char character : text) {
        // The keysyms of printable ASCII equal the character codes, so 'A' is 0x41.
        const KeySym keysym = character == ' ' ? XK_space : static_cast<KeySym>(static_cast<unsigned char>(character));
        const KeyCode code = XKeysymToKeycode(display, keysym);
        if (code == 0) throw std::runtime_error("test: no key types " + std::string(1, character));
        // Compares with what the key gives unshifted. For 'A' the key gives 'a', 0x61 and not
        // 0x41, so Shift is held; for 'a' it is not.
        const bool shifted = XkbKeycodeToKeysym(display, code, 0, 0) != keysym;
        press_key(widget, static_cast<unsigned>(keysym), shifted ? XK_Shift_L : 0);
    }
}

// The X server's buttons 4 and 5 are the wheel's two ways.
void scroll(Gtk::Widget& widget, int steps)
{
    // Three steps press button 5 three times and -2 presses button 4 twice; 0 only moves the
    // pointer.
    press_pointer_button(widget, steps > 0 ? 5 : 4, std::abs(steps));
}

void save_png(Gtk::Widget& widget, const std::filesystem::path& path)
{
    std::filesystem::create_directories(path.parent_path());
    const SurfacePoint origin = surface_point(widget, GRAPHENE_POINT_INIT(0, 0));
    const int width = widget.get_width();
    const int height = widget.get_height();
    // The window must be mapped and the rectangle within the screen, or the server answers with an
    // error.
    XImage* const image = XGetImage(x_display(widget), origin.surface, origin.x, origin.y, static_cast<unsigned>(width),
                                    static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image) throw std::runtime_error("test: no image of the window");
    auto pixbuf = Gdk::Pixbuf::create(Gdk::Colorspace::RGB, false, 8, width, height);
    guint8* const pixels = pixbuf->get_pixels();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            // Rows may be padded, so the next row is found by the stride and not by width times 3.
            guint8* const rgb = pixels + y * pixbuf->get_rowstride() + x * 3;
            // Takes red from the third byte, green from the second and blue from the lowest:
            // 0xff8000 gives 255, 128, 0.
            rgb[0] = static_cast<guint8>((pixel >> 16) & 0xff);
            rgb[1] = static_cast<guint8>((pixel >> 8) & 0xff);
            rgb[2] = static_cast<guint8>(pixel & 0xff);
        }
    }
    XDestroyImage(image);
    pixbuf->save(path.string(), "png");
}

} // namespace wendaro::testing
