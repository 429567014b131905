/*
 * Runs benchmarks between toolkit start and benchmark shutdown, and turns the main loop until a
 * window has its size.
 */
#include "bench/window_bench.h"

#include "app/window/wendaro_application.h"
#include "tests/display/program_home.h"
#include "tests/support/main_loop.h"

#include <unistd.h>

#include <filesystem>
#include <string>

namespace wendaro::bench {

int run_in_a_home_of_its_own(int argc, char** argv, const std::function<void()>& run)
{
    // The process id keeps concurrent runs apart; declared first, the home outlives whatever run
    // makes.
    const testing::ProgramHome home(std::filesystem::temp_directory_path() /
                                    ("wendaro-bench-home-" + std::to_string(getpid())));
    start_toolkit();
    benchmark::Initialize(&argc, argv);
    run();
    benchmark::Shutdown();
    return 0;
}

void present_laid_out(Gtk::Window& window)
{
    window.present();
    // Width stays zero until the main loop allocates it; the window must already have a child.
    testing::iterate_until([&] { return window.get_child()->get_width() > 0; });
}

} // namespace wendaro::bench
