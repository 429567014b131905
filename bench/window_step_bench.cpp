// The walk step over the window's own controls, shown under a display: the
// real page-source box and list views, the real matcher, a page from memory
// and a pause that runs the main loop as the window's hold does, until a
// frame has been painted and nothing is left to do, but no longer. It
// reports the main thread's CPU for the step before its pause, in the pause
// (what the toolkit does while the user looks at the page) and after it,
// and for the whole step up to the next painted frame.
#include "app/form1/form1.h"
#include "app/window/gtk_controls.h"
#include "app/window/list_view_box.h"
#include "app/window/placed_area.h"
#include "bench/texts.h"
#include "tests/display/widgets.h"
#include "tests/doubles/memory_controls.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <cmath>
#include <ctime>
#include <string>
#include <utility>

namespace wendaro::bench {
namespace {

constexpr std::string_view page_address = "http://page.test/";

// What the lists hold before the step: nothing, as on the walk's first
// page; a candidate list emptied by a backtrack beside a full history, as
// most of a long walk; both full, so that the step's appends are refused.
struct Lists {
    std::size_t List1;
    std::size_t List2;
};
constexpr std::size_t full = ListBox::max_entries;

// The fonts of the window's style, which the rows and the page source are measured in.
constexpr std::string_view style = R"(
#Text1 { font-family: "Script", "TeX Gyre Chorus", cursive; font-size: 20.25pt; }
#List1, #List2 { font-family: "Script", "TeX Gyre Chorus", cursive; font-size: 11.25pt; }
)";

double thread_cpu_ms()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The pause as the hold makes it: the main loop runs meanwhile. The clock
// of the step's main-thread work stops while it lasts.
class MainLoopPause final : public Sleeper {
public:
    explicit MainLoopPause(Gtk::Widget& shown) : m_shown(shown) {}
    void sleep(std::chrono::milliseconds) override
    {
        ++pauses;
        began_ms = thread_cpu_ms();
        testing::wait_for_frame(m_shown);
        ended_ms = thread_cpu_ms();
    }

    int pauses = 0;
    double began_ms = 0;
    double ended_ms = 0;

private:
    Gtk::Widget& m_shown;
};

// Hands over a body made beforehand, as the fetch hands over the one it
// received on its own thread: making it is not the step's work.
class PreparedTransfer final : public Transfer {
public:
    std::string body;
    std::string OpenURL(std::string_view) override { return std::exchange(body, {}); }
};

// Form1's controls where the window places them, and the core over them.
class StepWindow {
public:
    StepWindow()
    {
        place(Text1.widget(), "Text1", {56, 56, 753, 86});
        place(List1.widget(), "List1", {384, 160, 249, 106});
        place(List2.widget(), "List2", {64, 320, 201, 106});
        List2.widget().set_visible(false);
        // As in the window, where every step's writes show through the lag.
        Text2.show_with(lag);
        List1.show_with(lag);
        List2.show_with(lag);
        Label1.show_with(lag);
        auto provider = Gtk::CssProvider::create();
        provider->load_from_data(std::string(style));
        Gtk::StyleContext::add_provider_for_display(m_window.get_display(), provider,
                                                    GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        m_area.set_size_request(862, 562);
        m_window.set_child(m_area);
        m_window.present();
        testing::wait_for_frame(Text1.widget());
    }
    StepWindow(const StepWindow&) = delete;
    StepWindow& operator=(const StepWindow&) = delete;
    ~StepWindow() { m_window.unset_child(); }

    // The lists holding what the case asks, all of it drawn, the page ready to fetch.
    void prepare(Lists lists, const std::string& page)
    {
        fill(List1, lists.List1);
        fill(List2, lists.List2);
        Inet1.body = page;
        WebBrowser1.current = page_address;
        // A pick anywhere in the list, as the walk's picks land: the view
        // makes the rows around the one it scrolls to.
        m_pick = std::fmod(m_pick + 0.618034F, 1.0F);
        random.draws = {m_pick, m_pick};
        testing::wait_for_frame(Text1.widget());
    }

    void complete_page() { form.WebBrowser1_DocumentComplete(WebBrowser1.current); }
    void wait_for_frame() { testing::wait_for_frame(Text1.widget()); }

    DisplayLag lag{[] { return true; }};
    SourceTextBox Text1{"Please choose URL and click on Play!\r\n"};
    EntryTextBox Text2{"http://start.test"};
    EntryTextBox Text3{"Text3"};
    TextPool addresses;
    ListViewBox List1{addresses};
    ListViewBox List2{addresses};
    LabelControl Label1{"Label1"};
    testing::FakeBrowser WebBrowser1;
    PreparedTransfer Inet1;
    testing::ScriptedRandom random;
    MainLoopPause sleeper{Text1.widget()};
    Form1 form{{Text1, Text2, Text3, List1, List2, Label1},
               {WebBrowser1, Inet1, pcre2_matcher_factory(), random, sleeper}};

private:
    // A full list stays full through a step: it is filled only once.
    static void fill(ListViewBox& list, std::size_t entries)
    {
        if (static_cast<std::size_t>(list.count()) == entries) return;
        list.clear();
        for (std::size_t n = 0; n < entries; ++n)
            list.append("http://history.test/an/entry/of/the/walk/" + std::to_string(n));
    }

    void place(Gtk::Widget& widget, std::string_view name, const Gdk::Rectangle& where)
    {
        widget.set_name(std::string(name));
        m_area.put(widget, where);
    }

    Gtk::Window m_window;
    PlacedArea m_area;
    float m_pick = 0;
};

StepWindow* window = nullptr;

// The step's main-thread CPU before its pause, in it and after it.
struct StepTimes {
    double before_pause = 0;
    double in_pause = 0;
    double after_pause = 0;
};

void window_step(benchmark::State& state, Text which, Lists lists)
{
    const std::string& page = text_of(which);
    StepTimes times;
    std::size_t links = 0;
    const int pauses_before = window->sleeper.pauses;
    for (auto _ : state) {
        state.PauseTiming();
        window->prepare(lists, page);
        const auto history_before = static_cast<std::size_t>(window->List2.count());
        state.ResumeTiming();
        const double start = thread_cpu_ms();
        window->complete_page();
        const double end = thread_cpu_ms();
        times.before_pause += window->sleeper.began_ms - start;
        times.in_pause += window->sleeper.ended_ms - window->sleeper.began_ms;
        times.after_pause += end - window->sleeper.ended_ms;
        window->wait_for_frame();
        links = static_cast<std::size_t>(window->List2.count()) - history_before;
    }
    if (window->sleeper.pauses - pauses_before != state.iterations()) state.SkipWithError("the step did not pause");
    window->WebBrowser1.navigations.clear();
    const auto average = [](double ms) { return benchmark::Counter(ms, benchmark::Counter::kAvgIterations); };
    state.counters["before_pause_ms"] = average(times.before_pause);
    state.counters["in_pause_ms"] = average(times.in_pause);
    state.counters["after_pause_ms"] = average(times.after_pause);
    state.counters["links"] = static_cast<double>(links);
}

} // namespace

BENCHMARK_CAPTURE(window_step, typical_200KiB_lists_empty, Text::typical_200KiB, Lists{0, 0})
    ->Iterations(50)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(window_step, typical_200KiB_list1_empty_list2_full, Text::typical_200KiB, Lists{0, full})
    ->Iterations(50)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(window_step, typical_200KiB_lists_full, Text::typical_200KiB, Lists{full, full})
    ->Iterations(50)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(window_step, lines_10MiB_lists_empty, Text::lines_10MiB, Lists{0, 0})
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(window_step, lines_10MiB_list1_empty_list2_full, Text::lines_10MiB, Lists{0, full})
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(window_step, lines_10MiB_lists_full, Text::lines_10MiB, Lists{full, full})
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(window_step, one_line_10MiB_lists_empty, Text::one_line_10MiB, Lists{0, 0})
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

} // namespace wendaro::bench

// A started application, so that windows can be shown.
int main(int argc, char** argv)
{
    const auto application =
        Gtk::Application::create("org.wendaro.WindowStepBench", Gio::Application::Flags::NON_UNIQUE);
    application->register_application();
    benchmark::Initialize(&argc, argv);
    wendaro::bench::StepWindow window;
    wendaro::bench::window = &window;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
