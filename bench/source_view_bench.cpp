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
