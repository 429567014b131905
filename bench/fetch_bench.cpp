// 100 sequential fetches of a 200 KiB page from a loopback server: through
// the transfer adapter, and through the curl tool in one invocation. Both
// start with no connection and keep one for all 100.
#include "bench/served_pages.h"
#include "bench/texts.h"
#include "platform/fetch/curl_transfer.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

extern char** environ;

namespace wendaro::bench {
namespace {

constexpr int fetches = 100;

// The typical page at every path.
void serve_typical_page(testing::LoopbackSite& site)
{
    serve_every_path(site, [](std::string_view) { return text_of(Text::typical_200KiB); });
}

void set_fetch_counters(benchmark::State& state)
{
    const auto bytes = static_cast<std::int64_t>(text_of(Text::typical_200KiB).size());
    state.SetBytesProcessed(state.iterations() * fetches * bytes);
    state.SetItemsProcessed(state.iterations() * fetches);
}

void fetch_through_transfer(benchmark::State& state)
{
    testing::LoopbackSite site;
    serve_typical_page(site);
    for (auto _ : state) {
        CurlTransfer transfer;
        for (int i = 0; i < fetches; ++i) {
            const std::string body = transfer.OpenURL(site.address("/page/" + std::to_string(i)));
            benchmark::DoNotOptimize(body.data());
        }
    }
    set_fetch_counters(state);
}

// Runs the tool with its output to /dev/null; true when it exits with 0.
bool run_quietly(std::vector<std::string> arguments)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void fetch_through_curl_tool(benchmark::State& state)
{
    testing::LoopbackSite site;
    serve_typical_page(site);
    // The tool's own URL range: 100 addresses, one process, one connection.
    const std::string addresses = site.address("/page/[0-" + std::to_string(fetches - 1) + "]");
    for (auto _ : state) {
        if (!run_quietly({"curl", "--silent", "--fail", addresses})) {
            state.SkipWithError("the curl tool failed or is not installed");
            break;
        }
    }
    set_fetch_counters(state);
}

} // namespace

BENCHMARK(fetch_through_transfer)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(fetch_through_curl_tool)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace wendaro::bench
