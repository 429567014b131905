// How soon the user's act, made while a step holds, moves the browser once
// the step has ended: the real window, the real WebKit and transfer, the
// one-second pause slept for real, and Play pressed through the X server
// during each pause with a new address typed. From the end of the step's
// pause, which only the step's pick follows, to WebKit's question whether
// the navigation may go ahead, and to the request's arrival at the server.
// (The window shows the step's last status text a moment after the step.)
#include "app/window/form1_window.h"
#include "bench/window_bench.h"
#include "platform/system/clock_random.h"
#include "platform/system/thread_sleeper.h"
#include "tests/display/widgets.h"
#include "tests/display/x_server.h"
#include "tests/support/loopback_site.h"
#include "tests/support/main_loop.h"
#include "walk/status_texts.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace wendaro::bench {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int acts = 50;
// Into the pause: the fetch from loopback takes a few milliseconds.
constexpr auto into_the_pause = 400ms;

// Page /p<n> links to /x<n>, where the step would go; during its pause the
// user plays /p<n+1>. Each arrival is timed.
class TimedSite {
public:
    TimedSite()
    {
        m_site.fallback([this](const httplib::Request& request, httplib::Response& response) {
            arrived(request);
            const std::string next = "/x" + request.path.substr(2);
            response.set_content("<p>page</p><a href=\"" + m_site.address(next) + "\">on</a>", "text/html");
        });
    }

    std::string address(int page) const { return m_site.address("/p" + std::to_string(page)); }
    std::optional<Clock::time_point> browser_arrival(int page)
    {
        const std::lock_guard lock(m_mutex);
        const auto found = m_arrivals.find("/p" + std::to_string(page));
        return found == m_arrivals.end() ? std::nullopt : std::optional(found->second);
    }

private:
    void arrived(const httplib::Request& request)
    {
        if (!testing::by_browser(request)) return;
        const std::lock_guard lock(m_mutex);
        m_arrivals.try_emplace(request.path, Clock::now());
    }

    testing::LoopbackSite m_site;
    std::mutex m_mutex;
    std::map<std::string, Clock::time_point> m_arrivals;
};

// The program's own sleep, noting when each pause ended.
class TimedSleeper final : public Sleeper {
public:
    void sleep(std::chrono::milliseconds duration) override { sleep_until(Clock::now() + duration); }
    void sleep_until(Clock::time_point deadline) override
    {
        m_sleeper.sleep_until(deadline);
        const std::lock_guard lock(m_mutex);
        m_ends.push_back(Clock::now());
    }

    std::vector<Clock::time_point> ends() const
    {
        const std::lock_guard lock(m_mutex);
        return m_ends;
    }

private:
    ThreadSleeper m_sleeper;
    mutable std::mutex m_mutex;
    std::vector<Clock::time_point> m_ends;
};

double milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

double percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    return values.at(static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1)));
}

// The walk with one act in each step's pause.
class SteeredWalk {
public:
    SteeredWalk()
    {
        m_label.property_text().signal_changed().connect([this] { on_caption(); });
        g_signal_connect(testing::widget_named<Gtk::Widget>(m_window, "WebBrowser1").gobj(), "decide-policy",
                         G_CALLBACK(on_decide_policy), this);
        m_window.present();
        testing::iterate_until([this] { return m_window.get_child()->get_width() > 0; });
        play(0);
    }

    // The times from the end of each step to the navigation and to the request.
    bool walk(std::vector<double>& to_navigation, std::vector<double>& to_request)
    {
        for (int page = 1; page <= acts; ++page) {
            if (!testing::iterate_until([&] { return m_site.browser_arrival(page).has_value(); }, 10s)) return false;
            const std::vector<Clock::time_point> pause_ends = m_sleeper.ends();
            if (pause_ends.size() < static_cast<std::size_t>(page)) return false;
            const Clock::time_point end = pause_ends.at(static_cast<std::size_t>(page - 1));
            const auto asked = m_navigations.find(m_site.address(page));
            if (asked == m_navigations.end()) return false;
            to_navigation.push_back(milliseconds(asked->second - end));
            to_request.push_back(milliseconds(*m_site.browser_arrival(page) - end));
        }
        return true;
    }

private:
    void play(int page)
    {
        testing::widget_named<Gtk::Entry>(m_window, "Text2").set_text(m_site.address(page));
        testing::click(testing::widget_named<Gtk::Widget>(m_window, "Play"));
    }

    // Each step starts with its first caption.
    void on_caption()
    {
        if (m_label.get_text().raw() != status::extracting) return;
        const int next = m_played + 1;
        m_played = next;
        Glib::signal_timeout().connect_once([this, next] { play(next); },
                                            static_cast<unsigned>(into_the_pause.count()));
    }

    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                     SteeredWalk* walk)
    {
        if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
        WebKitNavigationAction* const action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* const uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        walk->m_navigations.try_emplace(uri, Clock::now());
        return FALSE;
    }

    TimedSite m_site;
    TimedSleeper m_sleeper;
    ClockRandom m_random;
    Form1Window m_window{m_sleeper, m_random};
    Gtk::Inscription& m_label = testing::widget_named<Gtk::Inscription>(m_window, "Label1");
    int m_played = 0;
    std::map<std::string, Clock::time_point> m_navigations;
};

void queued_act_to_navigation(benchmark::State& state)
{
    std::vector<double> to_navigation;
    std::vector<double> to_request;
    for (auto _ : state) {
        SteeredWalk walk;
        if (!walk.walk(to_navigation, to_request)) state.SkipWithError("the walk did not follow the acts");
    }
    if (to_navigation.empty()) return;
    state.counters["acts"] = static_cast<double>(to_navigation.size());
    state.counters["to_navigation_median_ms"] = percentile(to_navigation, 0.5);
    state.counters["to_navigation_p90_ms"] = percentile(to_navigation, 0.9);
    state.counters["to_request_median_ms"] = percentile(to_request, 0.5);
    state.counters["to_request_p90_ms"] = percentile(to_request, 0.9);
}

} // namespace

BENCHMARK(queued_act_to_navigation)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace wendaro::bench

int main(int argc, char** argv)
{
    return wendaro::bench::run_in_a_home_of_its_own(argc, argv, [] { benchmark::RunSpecifiedBenchmarks(); });
}
