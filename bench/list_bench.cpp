// The window's share of List1 under Xvfb: 500 appends and a select, into an
// empty list (where GTK builds the rows it shows) and into one that holds
// 32,000; and clearing 32,500. Each until the next painted frame and the
// main loop idle again. The time that counts is the main thread's CPU; the
// wall clock also holds the wait for the frame clock's tick.
#include "app/window/list_view_box.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <string>

namespace wendaro::bench {
namespace {

constexpr int appended = 500;

std::string entry(std::size_t n)
{
    return "http://127.0.0.1:8080/a/page/of/the/walk/" + std::to_string(n);
}

class ListWindow {
public:
    ListWindow()
    {
        m_window.set_default_size(420, 640);
        m_window.set_child(m_list.widget());
        m_window.present();
        settle();
    }
    ListWindow(const ListWindow&) = delete;
    ListWindow& operator=(const ListWindow&) = delete;

    ListViewBox& List1() { return m_list; }

    void refill(std::size_t entries)
    {
        m_list.clear();
        for (std::size_t n = 0; n < entries; ++n)
            m_list.append(entry(n));
        settle();
    }

    // Until a frame has been painted after this call and no source is ready.
    void settle()
    {
        bool painted = false;
        GdkFrameClock* const clock = m_window.get_frame_clock()->gobj();
        const gulong after_paint =
            g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(+[](bool* flag) { *flag = true; }), &painted);
        gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_AFTER_PAINT);
        while (!painted)
            g_main_context_iteration(nullptr, TRUE);
        g_signal_handler_disconnect(clock, after_paint);
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
    }

private:
    Gtk::Window m_window;
    TextPool m_texts;
    ListViewBox m_list{m_texts};
};

ListWindow& list_window()
{
    static ListWindow window;
    return window;
}

void list_append_500_and_select(benchmark::State& state, std::size_t held)
{
    ListWindow& window = list_window();
    for (auto _ : state) {
        state.PauseTiming();
        window.refill(held);
        state.ResumeTiming();
        for (int n = 0; n < appended; ++n)
            window.List1().append(entry(held + static_cast<std::size_t>(n)));
        window.List1().select(static_cast<ListIndex>(held + appended / 2));
        window.settle();
    }
    state.counters["entries"] = static_cast<double>(window.List1().count());
}

void list_clear(benchmark::State& state)
{
    ListWindow& window = list_window();
    for (auto _ : state) {
        state.PauseTiming();
        window.refill(32'000 + appended);
        state.ResumeTiming();
        window.List1().clear();
        window.settle();
    }
}

} // namespace

// Each iteration refills the list first, outside the measured time.
BENCHMARK_CAPTURE(list_append_500_and_select, into_empty, 0)->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(list_append_500_and_select, into_32000, 32'000)->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(list_clear)->Iterations(30)->Unit(benchmark::kMillisecond);

} // namespace wendaro::bench

// A started application, so that windows can be shown.
int main(int argc, char** argv)
{
    const auto application = Gtk::Application::create("org.wendaro.ListBench", Gio::Application::Flags::NON_UNIQUE);
    application->register_application();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
