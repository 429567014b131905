// The step's fetch as the window makes it, with the read of the browser's
// cookies beside the same fetch without that read: the real browser's
// ephemeral session (WebKit's network process answers the read), the hold
// that runs the main loop meanwhile, and the real transfer with the
// browser's user agent and languages, over the 200 KiB page of a loopback
// site that the browser was shown and that gave it cookies. The session
// holds those alone, or beside 20,000 of 1,000 other hosts, as after a day's
// walk. One iteration of many fetches, each timed; its time is their median.
#include "bench/served_pages.h"
#include "bench/texts.h"
#include "bench/window_bench.h"
#include "platform/fetch/curl_transfer.h"
#include "platform/hold/main_loop_hold.h"
#include "platform/webkit/webkit_browser.h"
#include "tests/support/loopback_site.h"
#include "tests/support/main_loop.h"

#include <benchmark/benchmark.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace wendaro::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int fetches = 300;
// The first fetches open the connection and fill the caches.
constexpr int warm_up = 10;
constexpr int page_cookies = 10;
constexpr int cookies_per_other_host = 20;

// The site's page, shown in the browser, which holds the cookies the site
// set and as many of other hosts as asked.
class ShownPage {
public:
    explicit ShownPage(int other_cookies)
    {
        site.fallback([](const httplib::Request&, httplib::Response& response) {
            for (int n = 0; n < page_cookies; ++n)
                response.headers.emplace("Set-Cookie", "session" + std::to_string(n) + "=a0b1c2d3e4f5; Path=/");
            response.set_content(text_of(Text::typical_200KiB), uncompressed_html);
        });
        browser.on_document_complete([this](const Completion&) { shown = true; });
        browser.navigate(site.address("/"));
        testing::iterate_until([this] { return shown; });
        add_other_hosts_cookies(other_cookies);
    }

    testing::LoopbackSite site;
    WebKitBrowser browser;
    MainLoopHold hold;
    CurlTransfer transfer;
    bool shown = false;

private:
    void add_other_hosts_cookies(int count)
    {
        WebKitWebView* const view = WEBKIT_WEB_VIEW(browser.widget().gobj());
        WebKitCookieManager* const manager =
            webkit_network_session_get_cookie_manager(webkit_web_view_get_network_session(view));
        int added = 0;
        for (int n = 0; n < count; ++n) {
            const std::string host = "site" + std::to_string(n / cookies_per_other_host) + ".example";
            SoupCookie* const cookie =
                soup_cookie_new(("c" + std::to_string(n)).c_str(), "a0b1c2d3e4f5", host.c_str(), "/", 3600);
            webkit_cookie_manager_add_cookie(
                manager, cookie, nullptr, [](GObject*, GAsyncResult*, gpointer done) { ++*static_cast<int*>(done); },
                &added);
            soup_cookie_free(cookie);
        }
        testing::iterate_until([&] { return added == count; });
    }
};

double milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

// Each fetch timed, the warm-up left out; the run's time is the median.
void time_fetches(benchmark::State& state, const ShownPage& rig,
                  const std::function<std::string(const std::string&)>& fetch)
{
    if (!rig.shown) state.SkipWithError("the browser was not shown the page");
    for (auto _ : state) {
        std::vector<double> times;
        for (int n = 0; n < fetches + warm_up; ++n) {
            const std::string address = rig.site.address("/page/" + std::to_string(n));
            const Clock::time_point start = Clock::now();
            const std::string body = fetch(address);
            if (n >= warm_up) times.push_back(milliseconds(Clock::now() - start));
            if (body.empty()) state.SkipWithError("the fetch brought nothing");
        }
        std::sort(times.begin(), times.end());
        const double median = times[times.size() / 2];
        state.counters["median_ms"] = median;
        state.counters["p90_ms"] = times[times.size() * 9 / 10];
        state.counters["fetches"] = static_cast<double>(times.size());
        state.SetIterationTime(median / 1e3);
    }
}

// The hold and the transfer as the step had them before the read.
void held_fetch(benchmark::State& state)
{
    ShownPage rig(static_cast<int>(state.range(0)));
    const BrowserRequest request = rig.browser.request();
    time_fetches(state, rig, [&](const std::string& address) {
        std::string body;
        rig.hold.run([&] { body = rig.transfer.OpenURL(address, request); });
        return body;
    });
}

void held_fetch_reading_cookies(benchmark::State& state)
{
    ShownPage rig(static_cast<int>(state.range(0)));
    HeldTransfer held(rig.transfer, rig.browser, rig.hold);
    time_fetches(state, rig, [&](const std::string& address) { return held.OpenURL(address); });
}

} // namespace
} // namespace wendaro::bench

int main(int argc, char** argv)
{
    for (const auto& [name, run] :
         {std::pair{"held_fetch", &wendaro::bench::held_fetch},
          std::pair{"held_fetch_reading_cookies", &wendaro::bench::held_fetch_reading_cookies}})
        benchmark::RegisterBenchmark(name, run)
            ->ArgName("other_cookies")
            ->Arg(0)
            ->Arg(20000)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    return wendaro::bench::run_in_a_home_of_its_own(argc, argv, [] { benchmark::RunSpecifiedBenchmarks(); });
}
