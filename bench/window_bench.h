#pragma once

#include "walk/platform.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <cstdint>
#include <functional>
#include <random>

namespace wendaro::bench {

// Runs the benchmarks named on the command line in the real toolkit, inside
// `run` (which sets up what they share and calls
// benchmark::RunSpecifiedBenchmarks), with a home of the run's own that is
// gone at its end: the browser keeps nothing of its own.
int run_in_a_home_of_its_own(int argc, char** argv, const std::function<void()>& run);

// The same over a web of the run's own, which the benchmarks reach through
// `lent` while they run.
template <typename Web> int run_over_a_web_of_its_own(int argc, char** argv, Web*& lent)
{
    return run_in_a_home_of_its_own(argc, argv, [&lent] {
        Web web;
        lent = &web;
        benchmark::RunSpecifiedBenchmarks();
        lent = nullptr;
    });
}

// Shows the window and returns once it is laid out.
void present_laid_out(Gtk::Window& window);

// Draws of its own seed, so that runs walk the same way.
class SeededRandom final : public RandomSource {
public:
    explicit SeededRandom(std::uint32_t seed) : m_engine(seed) {}
    void reseed() override {}
    float draw() override { return static_cast<float>(m_engine() >> 8) / static_cast<float>(1 << 24); }

private:
    std::mt19937 m_engine;
};

} // namespace wendaro::bench
