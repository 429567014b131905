// How fast the page-source box takes a whole page and scrolls through it, in
// a real window. Run under a display, for example:
//   GSK_RENDERER=cairo xvfb-run -a build/bench/wendaro_source_view_bench
// CPU time is the main thread's work; real time also holds the wait for the
// display's next frame.
#include "app/source_view/source_view.h"
#include "tests/display/widgets.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>
#include <malloc.h>

#include <ctime>
#include <fstream>
#include <random>
#include <string>

namespace wendaro {
namespace {

constexpr std::size_t megabytes = 10;

// Anchors and text as minified pages have them; a line break after every
// `line_length` bytes or so, none if zero.
std::string make_page(std::size_t line_length)
{
    std::string page;
    page.reserve(megabytes * 1'000'000 + 200);
    std::size_t line_start = 0;
    for (int i = 0; page.size() < megabytes * 1'000'000; ++i) {
        page += "<a href=\"http://127.0.0.1/page" + std::to_string(i) + ".html\">Page " + std::to_string(i) + "</a> ";
        if (line_length > 0 && page.size() - line_start >= line_length) {
            page += "\r\n";
            line_start = page.size();
        }
    }
    return page;
}

class Bench {
public:
    Bench()
    {
        m_view.set_font(Pango::FontDescription("TeX Gyre Chorus 20.25"));
        m_window.set_default_size(753, 86);
        m_window.set_child(m_view);
        m_window.present();
        wait_for_frame();
    }

    SourceView& view() { return m_view; }

    // Until the window has painted a frame and nothing else is pending.
    void wait_for_frame() { testing::wait_for_frame(m_view.text_area()); }

private:
    Gtk::Window m_window;
    SourceView m_view;
};

Bench* bench = nullptr;

std::size_t heap_in_use()
{
    const struct mallinfo2 heap = mallinfo2();
    return heap.uordblks + heap.hblkhd;
}

double thread_cpu_ms()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

void replace_text(benchmark::State& state, std::size_t line_length)
{
    const std::string page = make_page(line_length);
    bench->view().set_text("");
    bench->wait_for_frame();
    const std::size_t empty = heap_in_use();
    for (auto _ : state) {
        bench->view().set_text(page);
        bench->wait_for_frame();
    }
    state.counters["memory_per_text_byte"] =
        static_cast<double>(heap_in_use() - empty) / static_cast<double>(page.size());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(page.size()));
}

void BM_ReplaceWithOneLine(benchmark::State& state)
{
    replace_text(state, 0);
}

// Every code point from U+00A0 up, once: 1.1 million distinct characters,
// 4.4 MB on one line.
std::string every_character()
{
    Glib::ustring text;
    for (gunichar c = 0xA0; c <= 0x10FFFF; ++c)
        if (c < 0xD800 || c > 0xDFFF) text += c;
    return text.raw();
}

double peak_resident_mib()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

// The peak resident size from here on, as /proc/self/status gives it.
void reset_peak_resident()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// A text shown in a box that held none, until painted, in a box measured
// afresh each time: the characters it meets are new to it. Reports the main
// thread's CPU and the memory beyond the text (which is made beforehand and
// taken over), kept and at the peak.
void show_fresh(benchmark::State& state, const std::string& text)
{
    double cpu_ms = 0;
    double kept_mib = 0;
    double peak_mib = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bench->view().set_text("");
        bench->view().set_font(Pango::FontDescription("TeX Gyre Chorus 20.25"));
        bench->wait_for_frame();
        std::string page = text;
        const std::size_t heap_before = heap_in_use();
        reset_peak_resident();
        const double resident_before = peak_resident_mib();
        state.ResumeTiming();
        const double start = thread_cpu_ms();
        bench->view().set_text(std::move(page));
        bench->wait_for_frame();
        cpu_ms += thread_cpu_ms() - start;
        state.PauseTiming();
        kept_mib += static_cast<double>(heap_in_use() - heap_before) / 1048576.0;
        peak_mib += peak_resident_mib() - resident_before;
        state.ResumeTiming();
    }
    state.counters["cpu_ms"] = benchmark::Counter(cpu_ms, benchmark::Counter::kAvgIterations);
    state.counters["kept_beyond_text_MiB"] = benchmark::Counter(kept_mib, benchmark::Counter::kAvgIterations);
    state.counters["peak_beyond_text_MiB"] = benchmark::Counter(peak_mib, benchmark::Counter::kAvgIterations);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void BM_ShowEveryCharacter(benchmark::State& state)
{
    show_fresh(state, every_character());
}

// 32 MiB of nothing but line breaks: 33.5 million lines.
void BM_ShowManyLines(benchmark::State& state)
{
    show_fresh(state, std::string(32 * 1024 * 1024, '\n'));
}

void BM_ReplaceWithNormalLines(benchmark::State& state)
{
    replace_text(state, 100);
}

// Jumps to random places of the whole text, each shown in the next frame.
void scroll_anywhere(benchmark::State& state, std::size_t line_length)
{
    bench->view().set_text(make_page(line_length));
    bench->wait_for_frame();
    const auto horizontal = bench->view().get_hadjustment();
    const auto vertical = bench->view().get_vadjustment();
    std::mt19937 random(1);
    std::uniform_real_distribution<double> anywhere(0, 1);
    double slowest = 0;
    for (auto _ : state) {
        const double start = thread_cpu_ms();
        horizontal->set_value(anywhere(random) * (horizontal->get_upper() - horizontal->get_page_size()));
        vertical->set_value(anywhere(random) * (vertical->get_upper() - vertical->get_page_size()));
        bench->wait_for_frame();
        slowest = std::max(slowest, thread_cpu_ms() - start);
    }
    state.counters["slowest_cpu_ms"] = slowest;
}

void BM_ScrollOneLine(benchmark::State& state)
{
    scroll_anywhere(state, 0);
}

void BM_ScrollNormalLines(benchmark::State& state)
{
    scroll_anywhere(state, 100);
}

// One typed character in the middle of the text, until it is painted.
void type_in_middle(benchmark::State& state, std::size_t line_length)
{
    bench->view().set_text(make_page(line_length));
    bench->wait_for_frame();
    for (int i = 0; i < 50; ++i)
        testing::emit_key_pressed(bench->view().text_area(), GDK_KEY_Page_Down);
    for (int i = 0; i < 5000; ++i)
        testing::emit_key_pressed(bench->view().text_area(), GDK_KEY_Right, GDK_CONTROL_MASK);
    bench->wait_for_frame();
    for (auto _ : state) {
        testing::emit_key_pressed(bench->view().text_area(), GDK_KEY_x);
        bench->wait_for_frame();
    }
}

void BM_TypeIntoOneLine(benchmark::State& state)
{
    type_in_middle(state, 0);
}

void BM_TypeIntoNormalLines(benchmark::State& state)
{
    type_in_middle(state, 100);
}

BENCHMARK(BM_ReplaceWithOneLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplaceWithNormalLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowEveryCharacter)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ShowManyLines)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ScrollOneLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollNormalLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeIntoOneLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeIntoNormalLines)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace wendaro

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    auto application = Gtk::Application::create("org.wendaro.Bench", Gio::Application::Flags::NON_UNIQUE);
    application->register_application();
    wendaro::Bench bench;
    wendaro::bench = &bench;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
