// Helpers for the tests of the real window under Xvfb: a loopback site,
// the main loop, the widgets by name, the user's input through XTest.
#pragma once

#include "walk/platform.h"

#include <gtkmm.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace wendaro::testing {

// Pages on 127.0.0.1, each request logged with who made it: the browser
// (WebKit names itself) or the transfer. Over https the site shows a
// certificate of its own making, which nobody trusts.
class LoopbackSite {
public:
    enum class Scheme { http, https };
    struct Request {
        std::string path;
        bool by_browser;
        bool operator==(const Request&) const = default;
    };

    explicit LoopbackSite(Scheme scheme = Scheme::http);
    ~LoopbackSite();

    std::string address(std::string_view path) const;
    void page(const std::string& path, const std::string& body,
              const std::string& content_type = "text/html; charset=utf-8");
    void attachment(const std::string& path);
    // A page that answers only when the site closes: a load that never ends.
    void endless(const std::string& path);
    std::vector<Request> requests() const;
    bool requested(std::string_view path, bool by_browser) const;

private:
    Scheme m_scheme;
    std::unique_ptr<httplib::Server> m_server;
    int m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::vector<Request> m_requests;
    std::condition_variable m_closing;
    bool m_closed = false;
};

// Iterates the main context until done holds or the time is up.
bool iterate_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20));

Gtk::Widget* find_widget(Gtk::Widget& root, std::string_view name);
template <typename Widget> Widget& widget_named(Gtk::Widget& root, std::string_view name)
{
    auto* const found = dynamic_cast<Widget*>(find_widget(root, name));
    if (!found) throw std::runtime_error("test: no widget " + std::string(name));
    return *found;
}

// The entries a list view shows, read from its model.
std::vector<std::string> list_entries(Gtk::Widget& list);
Gtk::Widget* first_descendant_of_type(Gtk::Widget& root, GType type);
// The rectangle of widget in the coordinates of container.
Gdk::Rectangle bounds_in(Gtk::Widget& widget, Gtk::Widget& container);

// Real pointer and key events through the X server, as a user makes them.
void click(Gtk::Widget& widget);
// With modifier, a key such as Shift_L, held down around the press.
void press_key(Gtk::Widget& widget, unsigned keysym, unsigned modifier = 0);

void save_png(Gtk::Widget& widget, const std::filesystem::path& path);

// The files under the home folder that the program may have written: all
// but the platform's own caches (GStreamer's registry, dconf's), and those
// too when they hold marker.
std::vector<std::string> files_written_under_home(std::string_view marker);

class ShortSleeper;
// Runs action once, from the main loop, as soon as sleeper pauses: while the
// step is held, only the main context's sources run.
void during_pause(const ShortSleeper& sleeper, std::function<void()> action);

// The pause, slept for real (frames are drawn meanwhile) but short; says
// when it is pausing, for the main thread to look.
class ShortSleeper final : public Sleeper {
public:
    void sleep(std::chrono::milliseconds) override
    {
        ++pauses_begun;
        pausing = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(length_ms.load()));
        pausing = false;
    }

    std::atomic<int> length_ms = 150;
    std::atomic<bool> pausing = false;
    std::atomic<int> pauses_begun = 0;
};

// Draws the same fraction every time: 0.999 picks the newest candidate.
class ConstantRandom final : public RandomSource {
public:
    explicit ConstantRandom(float r) : m_r(r) {}
    void reseed() override {}
    float draw() override { return m_r; }

private:
    float m_r;
};

} // namespace wendaro::testing
