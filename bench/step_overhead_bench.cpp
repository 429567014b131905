// The step's cost as the user meets it, seen from the server: the real
// window (Form1Window, the real WebKit and the real transfer) walking the
// long walks' ordinary web, from the end of the transfer's answer for a page
// to the browser's request for the next, less the pause; beside the floor,
// a bare WebKitWebView in a shown window asked to load_uri a pause after its
// last load finished, from that call to the request's arrival. Both over
// the same pages, from one loopback site in this process, with the same
// clock. The pause is shorter than the program's second so that a few
// hundred steps take a minute (see bench/README.md).
#include "app/window/form1_window.h"
#include "bench/window_bench.h"
#include "platform/system/thread_sleeper.h"
#include "tests/display/bare_view.h"
#include "tests/display/widgets.h"
#include "tests/support/loopback_site.h"
#include "tests/support/main_loop.h"
#include "tests/support/ordinary_web.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace wendaro::bench {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// What each step asks for, and what the benchmark sleeps of it.
constexpr auto walk_pause = 1s;
constexpr auto pause = 250ms;
constexpr std::size_t steps = 200;
// The first steps start the web process and fill the caches.
constexpr std::size_t warm_up = 5;

// A page's request, as the site saw it: when it arrived, and when the last
// byte of its answer had gone.
struct PageRequest {
    std::string path;
    bool by_browser;
    Clock::time_point arrived;
    Clock::time_point answered;
};

// The ordinary web on the tests' loopback site, with each page's requests
// logged. Answered uncompressed, as the other benchmarks are.
class TimedWeb {
public:
    TimedWeb() : m_web(testing::ordinary_web([this](int page) { return address(page); }))
    {
        m_site.fallback(
            [this](const httplib::Request& request, httplib::Response& response) { answer(request, response); });
    }

    std::string address(int page) const { return m_site.address(testing::OrdinaryWeb::page_path(page)); }
    std::string path_of(int page) const { return testing::OrdinaryWeb::page_path(page); }

    std::vector<PageRequest> requests() const
    {
        const std::lock_guard lock(m_mutex);
        return m_requests;
    }

    void forget()
    {
        const std::lock_guard lock(m_mutex);
        m_requests.clear();
        m_browser_pages = 0;
        m_pages_answered = 0;
    }

    // Pages the browser asked for, and the transfer's answers, so far.
    std::size_t browser_pages() const { return m_browser_pages; }
    std::size_t pages_answered() const { return m_pages_answered; }

private:
    void answer(const httplib::Request& request, httplib::Response& response)
    {
        const Clock::time_point arrived = Clock::now();
        const auto file = m_web.files.find(request.path);
        if (file == m_web.files.end()) {
            response.status = 404;
            return;
        }
        std::size_t logged = SIZE_MAX;
        if (request.path.starts_with("/p/")) {
            const bool by_browser = testing::by_browser(request);
            const std::lock_guard lock(m_mutex);
            logged = m_requests.size();
            m_requests.push_back({request.path, by_browser, arrived, {}});
            m_browser_pages += by_browser ? 1 : 0;
        }
        const std::string& body = file->second;
        response.set_content_provider(
            body.size(), content_type(request.path),
            [&body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                return sink.write(body.data() + offset, length);
            },
            [this, logged](bool) {
                const Clock::time_point answered = Clock::now();
                const std::lock_guard lock(m_mutex);
                if (logged >= m_requests.size()) return;
                m_requests[logged].answered = answered;
                m_pages_answered += m_requests[logged].by_browser ? 0 : 1;
            });
    }

    // cpp-httplib compresses the types it finds in lower case, with brotli at
    // its slowest quality, which would measure the server.
    static const char* content_type(std::string_view path)
    {
        if (path.ends_with(".png")) return "image/png";
        if (path.ends_with(".css")) return "Text/css";
        if (path.ends_with(".js")) return "Text/javascript";
        return "Text/html; charset=utf-8";
    }

    testing::LoopbackSite m_site;
    const testing::OrdinaryWeb m_web;
    mutable std::mutex m_mutex;
    std::vector<PageRequest> m_requests;
    std::atomic<std::size_t> m_browser_pages = 0;
    std::atomic<std::size_t> m_pages_answered = 0;
};

TimedWeb* web = nullptr;

double milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

void report(benchmark::State& state, std::vector<double> overheads)
{
    if (overheads.size() < steps) {
        state.SkipWithError("fewer steps than asked for");
        return;
    }
    std::sort(overheads.begin(), overheads.end());
    const auto at = [&](double fraction) {
        return overheads[static_cast<std::size_t>(fraction * static_cast<double>(overheads.size() - 1))];
    };
    state.counters["median_ms"] = at(0.5);
    state.counters["p90_ms"] = at(0.9);
    state.counters["max_ms"] = overheads.back();
    state.counters["steps"] = static_cast<double>(overheads.size());
    state.SetIterationTime(at(0.5) / 1e3);
}

// The first request by the browser for path at or after from.
std::optional<Clock::time_point> browser_arrival(const std::vector<PageRequest>& requests, std::string_view path,
                                                 Clock::time_point from)
{
    for (const PageRequest& request : requests)
        if (request.by_browser && request.path == path && request.arrived >= from) return request.arrived;
    return std::nullopt;
}

// A bare view: the next page a pause after each load has finished, until
// enough have been asked for.
class BareBrowser {
public:
    void load(int page)
    {
        m_calls.push_back({web->path_of(page), Clock::now()});
        m_view.load(web->address(page));
    }

    // Each call's path and when it was made.
    struct Call {
        std::string path;
        Clock::time_point made;
    };
    const std::vector<Call>& calls() const { return m_calls; }

private:
    void finished()
    {
        if (m_calls.size() >= steps + warm_up + 1) return;
        Glib::signal_timeout().connect_once(
            [this] { load(std::uniform_int_distribution<int>(0, testing::OrdinaryWeb::pages - 1)(m_engine)); },
            static_cast<unsigned>(pause.count()));
    }

    std::vector<Call> m_calls;
    std::mt19937 m_engine{20261219};
    testing::BareView m_view{[this] { finished(); }};
};

void browser_floor(benchmark::State& state)
{
    for (auto _ : state) {
        web->forget();
        BareBrowser browser;
        browser.load(0);
        testing::iterate_until(
            [&] { return browser.calls().size() > steps + warm_up && web->browser_pages() >= browser.calls().size(); },
            10min, testing::Wake::at_deadline);
        const std::vector<PageRequest> requests = web->requests();
        std::vector<double> floors;
        for (std::size_t call = warm_up; call < browser.calls().size(); ++call) {
            const auto& [path, made] = browser.calls()[call];
            if (const auto arrived = browser_arrival(requests, path, made))
                floors.push_back(milliseconds(*arrived - made));
        }
        report(state, std::move(floors));
    }
}

// The program's own sleep, to the deadline the step set for its second,
// less what is cut off that second.
class ShortPause final : public Sleeper {
public:
    void sleep(std::chrono::milliseconds duration) override { sleep_until(Clock::now() + duration); }
    void sleep_until(Clock::time_point deadline) override { m_sleeper.sleep_until(deadline - (walk_pause - pause)); }

private:
    ThreadSleeper m_sleeper;
};

// Each transfer's answer, and from its end to the browser's next request
// for a page, less the pause.
std::vector<double> step_overheads(const std::vector<PageRequest>& requests)
{
    std::vector<double> overheads;
    std::size_t answers = 0;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const PageRequest& fetch = requests[i];
        if (fetch.by_browser || fetch.answered == Clock::time_point{} || ++answers <= warm_up) continue;
        const auto next =
            std::find_if(requests.begin() + static_cast<long>(i) + 1, requests.end(), [&](const PageRequest& request) {
                return request.by_browser && request.arrived > fetch.answered;
            });
        if (next != requests.end()) overheads.push_back(milliseconds(next->arrived - fetch.answered - pause));
    }
    return overheads;
}

void window_step_overhead(benchmark::State& state)
{
    for (auto _ : state) {
        web->forget();
        ShortPause sleeper;
        SeededRandom random(20261219);
        Form1Window window(sleeper, random);
        present_laid_out(window);
        testing::widget_named<Gtk::Entry>(window, "Text2").set_text(web->address(0));
        testing::widget_named<Gtk::Button>(window, "Play").activate();
        testing::iterate_until([] { return web->pages_answered() > steps + warm_up; }, 10min,
                               testing::Wake::at_deadline);
        report(state, step_overheads(web->requests()));
        window.hide();
    }
}

} // namespace

BENCHMARK(browser_floor)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(window_step_overhead)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace wendaro::bench

int main(int argc, char** argv)
{
    return wendaro::bench::run_over_a_web_of_its_own(argc, argv, wendaro::bench::web);
}
