// The program's own memory on a page of ten links of 2 MB each whose targets
// have none: the transfer asks for no address that long, so Text1 keeps the
// start page and every step takes the same ten links into both lists again.
// The real window (the real WebKit and transfer) walking it, beside the floor
// that the browser itself sets: a bare WebKitWebView in a shown window asked
// to load the same addresses, one after another.
#include "app/window/form1_window.h"
#include "bench/window_bench.h"
#include "platform/system/thread_sleeper.h"
#include "platform/webkit/process_tree.h"
#include "tests/display/bare_view.h"
#include "tests/display/widgets.h"
#include "tests/support/main_loop.h"
#include "tests/support/raw_socket_server.h"
#include "walk/status_texts.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace wendaro::bench {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t link_bytes = 2'000'000;
constexpr std::size_t steps = 100;
// The first steps start the web process and fill the caches.
constexpr std::size_t warm_up = 10;
constexpr double MiB = 1 << 20;

// Every width of UTF-8, marks and joined emoji: what the browser escapes
// and what it keeps.
const std::string fillers[] = {
    "x",
    "\u00e9",
    "\u8a9e",
    "\U0001F600",
    "\u0301",
    "e\u0308\u0308\u0308",
    "\u0628",
    "\u0915\u093f",
    "\U0001F468\u200d\U0001F469\u200d\U0001F467",
    "x\u00e9\u8a9e\U0001F600\u0301",
};

// The start page and its ten long links, on a server that takes requests
// of any length. At each request for a long link, the program's own memory.
class LongLinksWeb {
public:
    LongLinksWeb()
    {
        for (std::size_t link = 0; link < std::size(fillers); ++link) {
            std::string address = m_server.url("/long/" + std::to_string(link) + "/");
            while (address.size() < link_bytes)
                address += fillers[link];
            m_start_page += "<a href=\"" + address + "\">" + std::to_string(link) + "</a>\n";
            m_links.push_back(std::move(address));
        }
    }

    std::string start() const { return m_server.url("/start"); }
    const std::vector<std::string>& links() const { return m_links; }
    std::size_t start_page_bytes() const { return m_start_page.size(); }

    // Each request for a long link so far: which link, and the program's own
    // memory then.
    struct Request {
        std::size_t link;
        std::size_t own_bytes;
    };
    std::vector<Request> requests() const
    {
        const std::lock_guard lock(m_mutex);
        return m_requests;
    }
    void forget()
    {
        const std::lock_guard lock(m_mutex);
        m_requests.clear();
    }

private:
    void serve(testing::Connection& connection)
    {
        constexpr std::string_view long_prefix = "/long/";
        if (connection.path().starts_with(long_prefix)) {
            const std::size_t link = std::stoul(connection.path().substr(long_prefix.size()));
            const std::lock_guard lock(m_mutex);
            m_requests.push_back({link, own_resident_bytes(getpid())});
        }
        testing::respond(connection, "200 OK", "Content-Type: text/html; charset=utf-8\r\n",
                         connection.path() == "/start" ? std::string_view(m_start_page) : "<p>no link here</p>\n");
    }

    std::vector<std::string> m_links;
    std::string m_start_page;
    mutable std::mutex m_mutex;
    std::vector<Request> m_requests;
    testing::RawSocketServer m_server{[this](testing::Connection& connection) { serve(connection); }};
};

LongLinksWeb* web = nullptr;

// The heap that the program's own allocations hold now: what its texts
// weigh, without what the allocator keeps of freed ones.
std::size_t heap_in_use()
{
    const struct mallinfo2 heap = mallinfo2();
    return heap.uordblks + heap.hblkhd;
}

// Growth per step from the end of the warm-up to the last step, in MiB.
void report(benchmark::State& state, const std::vector<LongLinksWeb::Request>& requests)
{
    if (requests.size() < warm_up + steps) {
        state.SkipWithError("fewer steps than asked for");
        return;
    }
    const auto own = [&](std::size_t request) { return static_cast<double>(requests[request].own_bytes) / MiB; };
    state.counters["growth_per_step_MiB"] = (own(warm_up + steps - 1) - own(warm_up)) / static_cast<double>(steps - 1);
    state.counters["own_MiB_at_end"] = own(warm_up + steps - 1);
}

// The links that the window's walk went to, in turn: the floor goes to the
// same, since each weighs what the browser makes of its characters.
std::vector<std::size_t> walked;

// The walk's pause, shortened so that a hundred steps take half a minute.
class ShortPause final : public Sleeper {
public:
    void sleep(std::chrono::milliseconds) override { m_sleeper.sleep_until(Clock::now() + 100ms); }

private:
    ThreadSleeper m_sleeper;
};

// Each step's end as the window shows it, and each frame painted: the
// longest wait from the one to the next.
class FramesAfterSteps {
public:
    explicit FramesAfterSteps(Form1Window& window)
        : m_caption(testing::widget_named<Gtk::Inscription>(window, "Label1")), m_clock(window.get_frame_clock())
    {
        m_step_ends = m_caption.property_text().signal_changed().connect([this] {
            if (std::string(m_caption.get_text()) == status::redirecting) m_ends.push_back(Clock::now());
        });
        m_paints = g_signal_connect_swapped(
            m_clock->gobj(), "after-paint",
            G_CALLBACK(+[](FramesAfterSteps* self) { self->m_painted.push_back(Clock::now()); }), this);
    }
    ~FramesAfterSteps()
    {
        m_step_ends.disconnect();
        g_signal_handler_disconnect(m_clock->gobj(), m_paints);
    }
    FramesAfterSteps(const FramesAfterSteps&) = delete;
    FramesAfterSteps& operator=(const FramesAfterSteps&) = delete;

    double slowest_ms() const
    {
        Clock::duration slowest{};
        for (const Clock::time_point end : m_ends) {
            const auto next = std::upper_bound(m_painted.begin(), m_painted.end(), end);
            if (next != m_painted.end()) slowest = std::max(slowest, *next - end);
        }
        return std::chrono::duration<double, std::milli>(slowest).count();
    }

private:
    using Clock = std::chrono::steady_clock;
    Gtk::Inscription& m_caption;
    Glib::RefPtr<Gdk::FrameClock> m_clock;
    std::vector<Clock::time_point> m_ends;
    std::vector<Clock::time_point> m_painted;
    sigc::connection m_step_ends;
    gulong m_paints;
};

void long_links_window_walk(benchmark::State& state)
{
    for (auto _ : state) {
        web->forget();
        ShortPause sleeper;
        SeededRandom random(20270103);
        Form1Window window(sleeper, random);
        present_laid_out(window);
        const FramesAfterSteps frames(window);
        testing::widget_named<Gtk::Entry>(window, "Text2").set_text(web->start());
        const std::size_t heap_before = heap_in_use();
        testing::widget_named<Gtk::Button>(window, "Play").activate();
        testing::iterate_until([] { return !web->requests().empty(); }, 1min);
        // The first step took the start page into Text1 and its links into
        // both lists: what the program holds beyond Text1's page, in pages.
        const double held = static_cast<double>(heap_in_use()) - static_cast<double>(heap_before);
        state.counters["first_step_beyond_Text1_pages"] = held / static_cast<double>(web->start_page_bytes()) - 1;
        testing::iterate_until([] { return web->requests().size() >= warm_up + steps; }, 10min);
        const std::vector<LongLinksWeb::Request> requests = web->requests();
        report(state, requests);
        state.counters["slowest_frame_after_step_ms"] = frames.slowest_ms();
        for (const LongLinksWeb::Request& request : requests)
            walked.push_back(request.link);
        window.hide();
    }
}

// A bare view: the walk's next link a pause after each load has finished.
class BareBrowser {
public:
    void load_next() { m_view.load(web->links().at(walked.at(m_loads++))); }

private:
    void finished()
    {
        if (m_loads < walked.size()) Glib::signal_timeout().connect_once([this] { load_next(); }, 100);
    }

    std::size_t m_loads = 0;
    testing::BareView m_view{[this] { finished(); }};
};

void long_links_browser_floor(benchmark::State& state)
{
    for (auto _ : state) {
        if (walked.empty()) {
            state.SkipWithError("the window's walk has not run");
            break;
        }
        web->forget();
        BareBrowser browser;
        browser.load_next();
        testing::iterate_until([] { return web->requests().size() >= walked.size(); }, 10min);
        report(state, web->requests());
    }
}

} // namespace

// The window first: the floor follows its walk.
BENCHMARK(long_links_window_walk)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(long_links_browser_floor)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

} // namespace wendaro::bench

int main(int argc, char** argv)
{
    return wendaro::bench::run_over_a_web_of_its_own(argc, argv, wendaro::bench::web);
}
