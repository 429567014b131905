/*
 * Gives a test both ends of the program: a server on its own thread that answers and records
 * requests, and a main loop that the test turns while it sends input and reads widgets back. The
 * request log and the closing flag cross threads under one mutex, while the widget functions
 * belong to the GTK thread. Input reaches the window only once the loop runs, so a click or key
 * press is followed by iterate_until, then by a look at widgets, log or picture.
 */
#include "tests/gui/gui_test.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/x11/gdkx.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace wendaro::testing {
namespace {

// A key and a certificate signed with it, made afresh for each site and
// kept in memory only.
std::unique_ptr<httplib::Server> self_signed_server()
{
    EVP_PKEY* const key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    X509* const certificate = X509_new();
    if (!key || !certificate) throw std::runtime_error("test: no key for the https site");
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
    X509_gmtime_adj(X509_getm_notBefore(certificate), 0);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
    X509_set_pubkey(certificate, key);
    X509_NAME* const name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                               0);
    // Issuer and subject share one name, which together with its own key makes the certificate
    // self-signed. Signing comes last, as the signature covers the fields set above.
    X509_set_issuer_name(certificate, name);
    X509_sign(certificate, key, EVP_sha256());
    // The server's context takes references of its own.
    auto server = std::make_unique<httplib::SSLServer>(certificate, key);
    X509_free(certificate);
    EVP_PKEY_free(key);
    if (!server->is_valid()) throw std::runtime_error("test: the https site does not start");
    return server;
}

} // namespace

// Returns only once the server is running, so that address has a real port and a request made at
// once finds a listener. The system picks a free port, which keeps tests running side by side from
// colliding.
LoopbackSite::LoopbackSite(Scheme scheme)
    : m_scheme(scheme), m_server(scheme == Scheme::https ? self_signed_server() : std::make_unique<httplib::Server>())
{
    // Logged on arrival: a page that never ends is requested all the same.
    m_server->set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
        const std::lock_guard lock(m_mutex);
        m_requests.push_back(
            {request.path, request.get_header_value("User-Agent").find("AppleWebKit") != std::string::npos});
        return httplib::Server::HandlerResponse::Unhandled;
    });
    m_port = m_server->bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    while (!m_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Order matters: the flag and the wake-up come first so that handlers waiting in endless return,
// then stop, then join. Without the first step, join would wait for a handler that never ends.
LoopbackSite::~LoopbackSite()
{
    {
        const std::lock_guard lock(m_mutex);
        m_closed = true;
    }
    m_closing.notify_all();
    m_server->stop();
    m_thread.join();
}

std::string LoopbackSite::address(std::string_view path) const
{
    const std::string scheme = m_scheme == Scheme::https ? "https" : "http";
    return scheme + "://127.0.0.1:" + std::to_string(m_port) + std::string(path);
}

void LoopbackSite::page(const std::string& path, const std::string& body, const std::string& content_type)
{
    m_server->Get(path, [body, content_type](const httplib::Request&, httplib::Response& response) {
        response.set_content(body, content_type);
    });
}

void LoopbackSite::attachment(const std::string& path)
{
    m_server->Get(path, [](const httplib::Request&, httplib::Response& response) {
        response.set_header("Content-Disposition", "attachment; filename=\"walk.bin\"");
        // The length is given outright: two control bytes and 14 characters of text make 16.
        response.set_content(std::string("\x01\x02 an attachment", 16), "application/octet-stream");
    });
}

void LoopbackSite::endless(const std::string& path)
{
    m_server->Get(path, [this](const httplib::Request&, httplib::Response& response) {
        std::unique_lock lock(m_mutex);
        // The wait gives up the mutex while it sleeps, so other requests are still logged and
        // requests() does not block. A request that arrives after closing passes straight through.
        m_closing.wait(lock, [this] { return m_closed; });
        response.set_content("late", "text/plain");
    });
}

std::vector<LoopbackSite::Request> LoopbackSite::requests() const
{
    const std::lock_guard lock(m_mutex);
    return m_requests;
}

bool LoopbackSite::requested(std::string_view path, bool by_browser) const
{
    const std::lock_guard lock(m_mutex);
    for (const Request& request : m_requests)
        if (request.path == path && request.by_browser == by_browser) return true;
    return false;
}

// Returns at once and looks at the flag every 5 ms from the main loop, often enough to catch a
// pause of 150 ms. The sleeper is held by reference and must live until the action has run; the
// action is owned by the timeout.
void during_pause(const ShortSleeper& sleeper, std::function<void()> action)
{
    struct Pending {
        const ShortSleeper& sleeper;
        std::function<void()> action;
    };
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, 5,
        +[](gpointer data) -> gboolean {
            const auto* const pending = static_cast<Pending*>(data);
            if (!pending->sleeper.pausing) return G_SOURCE_CONTINUE;
            pending->action();
            return G_SOURCE_REMOVE;
        },
        new Pending{sleeper, std::move(action)}, +[](gpointer data) { delete static_cast<Pending*>(data); });
}

bool iterate_until(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Wakes the loop every few milliseconds, so that the deadline holds.
    const guint wake = g_timeout_add(
        5, +[](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    // Checked before the first turn: a condition that holds already returns without running the
    // loop, and a limit of zero still gets one check.
    bool held = done();
    while (!held && std::chrono::steady_clock::now() < deadline) {
        g_main_context_iteration(nullptr, TRUE);
        held = done();
    }
    g_source_remove(wake);
    return held;
}

// Searches depth first, root included; of several widgets with one name, the first in tree order
// wins.
Gtk::Widget* find_widget(Gtk::Widget& root, std::string_view name)
{
    if (root.get_name() == Glib::ustring(std::string(name))) return &root;
    for (Gtk::Widget* child = root.get_first_child(); child; child = child->get_next_sibling())
        if (Gtk::Widget* const found = find_widget(*child, name)) return found;
    return nullptr;
}

Gtk::Widget* first_descendant_of_type(Gtk::Widget& root, GType type)
{
    if (G_TYPE_CHECK_INSTANCE_TYPE(root.gobj(), type)) return &root;
    for (Gtk::Widget* child = root.get_first_child(); child; child = child->get_next_sibling())
        if (Gtk::Widget* const found = first_descendant_of_type(*child, type)) return found;
    return nullptr;
}

std::vector<std::string> list_entries(Gtk::Widget& list)
{
    // The list may be the list view itself or a container around it, but it must hold one, with
    // string objects as its items.
    auto* const view = GTK_LIST_VIEW(first_descendant_of_type(list, GTK_TYPE_LIST_VIEW)->gobj());
    GListModel* const model = G_LIST_MODEL(gtk_list_view_get_model(view));
    std::vector<std::string> entries;
    for (guint i = 0; i < g_list_model_get_n_items(model); ++i) {
        auto* const item = GTK_STRING_OBJECT(g_list_model_get_item(model, i));
        entries.emplace_back(gtk_string_object_get_string(item));
        // g_list_model_get_item hands over a reference, given back here after the text has been
        // copied.
        g_object_unref(item);
    }
    return entries;
}

Gdk::Rectangle bounds_in(Gtk::Widget& widget, Gtk::Widget& container)
{
    graphene_rect_t bounds;
    // Without a common ancestor there are no bounds, and the result is an empty rectangle.
    // Fractions are cut off: 10.7 becomes 10.
    if (!gtk_widget_compute_bounds(widget.gobj(), container.gobj(), &bounds)) return {};
    return Gdk::Rectangle(static_cast<int>(bounds.origin.x), static_cast<int>(bounds.origin.y),
                          static_cast<int>(bounds.size.width), static_cast<int>(bounds.size.height));
}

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

SurfacePoint surface_point(Gtk::Widget& widget, graphene_point_t point)
{
    GtkNative* const native = gtk_widget_get_native(widget.gobj());
    graphene_point_t in_native;
    if (!gtk_widget_compute_point(widget.gobj(), GTK_WIDGET(native), &point, &in_native))
        throw std::runtime_error("test: the widget is not in its window");
    double surface_x = 0;
    double surface_y = 0;
    // The native widget may start some way inside its surface, where a shadow is drawn, while X
    // counts from the surface's corner: 40 in the window with an offset of 12 is 52 in the
    // surface.
    gtk_native_get_surface_transform(native, &surface_x, &surface_y);
    return {gdk_x11_surface_get_xid(gtk_native_get_surface(native)), static_cast<int>(in_native.x + surface_x),
            static_cast<int>(in_native.y + surface_y)};
}

// Moves the pointer to the middle of widget, in the X server's coordinates.
void point_at(Gtk::Widget& widget)
{
    const SurfacePoint middle = surface_point(widget, GRAPHENE_POINT_INIT(static_cast<float>(widget.get_width()) / 2,
                                                                          static_cast<float>(widget.get_height()) / 2));
    Display* const display = x_display(widget);
    int root_x = 0;
    int root_y = 0;
    Window child = 0;
    XTranslateCoordinates(display, middle.surface, DefaultRootWindow(display), middle.x, middle.y, &root_x, &root_y,
                          &child);
    // XTest takes root coordinates, hence the translation; -1 means the screen the pointer is on.
    // The event may stay queued until the caller flushes.
    XTestFakeMotionEvent(display, -1, root_x, root_y, CurrentTime);
}

} // namespace

// The events come back to GTK through the X server, so the widget has not seen them when this
// returns: the caller must run the main loop. Whatever lies on top at the widget's middle gets the
// click.
void click(Gtk::Widget& widget)
{
    point_at(widget);
    Display* const display = x_display(widget);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
}

// The widget only supplies the display; the keys go to whatever has the focus. The modifier goes
// down first and comes up last, since left down it would alter later presses.
void press_key(Gtk::Widget& widget, unsigned keysym, unsigned modifier)
{
    Display* const display = x_display(widget);
    const KeyCode code = XKeysymToKeycode(display, keysym);
    const KeyCode modifier_code = modifier ? XKeysymToKeycode(display, modifier) : 0;
    if (modifier_code) XTestFakeKeyEvent(display, modifier_code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    if (modifier_code) XTestFakeKeyEvent(display, modifier_code, False, CurrentTime);
    XFlush(display);
}

// What the X server shows of the widget: the browser's page included.
void save_png(Gtk::Widget& widget, const std::filesystem::path& path)
{
    std::filesystem::create_directories(path.parent_path());
    const SurfacePoint origin = surface_point(widget, GRAPHENE_POINT_INIT(0, 0));
    const int width = widget.get_width();
    const int height = widget.get_height();
    // The area must lie wholly on the screen, as the X server refuses an image of anything outside
    // it.
    XImage* const image = XGetImage(x_display(widget), origin.surface, origin.x, origin.y, static_cast<unsigned>(width),
                                    static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image) throw std::runtime_error("test: no image of the window");
    auto pixbuf = Gdk::Pixbuf::create(Gdk::Colorspace::RGB, false, 8, width, height);
    guint8* const pixels = pixbuf->get_pixels();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            // A row can be longer than its pixels, so rows are stepped by the rowstride and pixels
            // by 3 bytes. A pixel of 0x336699 comes apart into 0x33, 0x66 and 0x99.
            guint8* const rgb = pixels + y * pixbuf->get_rowstride() + x * 3;
            rgb[0] = static_cast<guint8>((pixel >> 16) & 0xff);
            rgb[1] = static_cast<guint8>((pixel >> 8) & 0xff);
            rgb[2] = static_cast<guint8>(pixel & 0xff);
        }
    }
    XDestroyImage(image);
    pixbuf->save(path.string(), "png");
}

std::vector<std::string> files_written_under_home(std::string_view marker)
{
    const std::filesystem::path home = std::getenv("HOME");
    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home)) {
        if (entry.is_directory()) continue;
        std::ifstream file(entry.path(), std::ios::binary);
        const std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        const bool cache = entry.path().string().starts_with((home / ".cache/").string());
        // Outside the cache a file is listed whatever it holds; the content decides only for files
        // inside it.
        if (!cache || content.find(marker) != std::string::npos) written.push_back(entry.path().string());
    }
    return written;
}

} // namespace wendaro::testing
