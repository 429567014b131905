// Sequential fetches of a 200 KiB page from a loopback site, timed per
// fetch: through the transfer adapter; through a client of one libcurl
// handle that does nothing else; and through the curl tool, started once for
// a range of a thousand addresses. Each keeps one connection for all.
#include "bench/served_pages.h"
#include "bench/texts.h"
#include "platform/fetch/curl_transfer.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace wendaro::bench {
namespace {

// The tool's fetches for one start: its start-up is a tenth of a fetch's time spread over them.
constexpr int tool_fetches = 1000;

// The typical page at every path.
void serve_typical_page(testing::LoopbackSite& site)
{
    serve_every_path(site, [](std::string_view) { return text_of(Text::typical_200KiB); });
}

void set_fetch_counters(benchmark::State& state, std::int64_t fetches)
{
    const auto bytes = static_cast<std::int64_t>(text_of(Text::typical_200KiB).size());
    state.SetBytesProcessed(fetches * bytes);
}

std::string page_address(const testing::LoopbackSite& site, std::int64_t n)
{
    return site.address("/page/" + std::to_string(n));
}

void fetch_through_transfer(benchmark::State& state)
{
    testing::LoopbackSite site;
    serve_typical_page(site);
    CurlTransfer transfer;
    std::int64_t n = 0;
    for (auto _ : state) {
        const std::string body = transfer.OpenURL(page_address(site, n++));
        benchmark::DoNotOptimize(body.data());
    }
    set_fetch_counters(state, state.iterations());
}

std::size_t append_body(char* data, std::size_t size, std::size_t count, void* body)
{
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

// What a client of libcurl does at the least: one handle, the body appended.
void fetch_through_libcurl(benchmark::State& state)
{
    testing::LoopbackSite site;
    serve_typical_page(site);
    CURL* const easy = curl_easy_init();
    std::string body;
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &append_body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, static_cast<void*>(&body));
    std::int64_t n = 0;
    for (auto _ : state) {
        body.clear();
        const std::string address = page_address(site, n++);
        curl_easy_setopt(easy, CURLOPT_URL, address.c_str());
        if (curl_easy_perform(easy) != CURLE_OK) state.SkipWithError("libcurl failed");
        benchmark::DoNotOptimize(body.data());
    }
    curl_easy_cleanup(easy);
    set_fetch_counters(state, state.iterations());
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

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The tool's own URL range: a thousand addresses, one process, one
// connection; each run's time goes down as the time of one fetch.
void fetch_through_curl_tool(benchmark::State& state)
{
    testing::LoopbackSite site;
    serve_typical_page(site);
    const std::string addresses = site.address("/page/[1-" + std::to_string(tool_fetches) + "]");
    const auto start = std::chrono::steady_clock::now();
    if (!run_quietly({"curl", "--version"})) state.SkipWithError("the curl tool is not installed");
    state.counters["tool_start_ms"] = seconds_since(start) * 1e3;
    for (auto _ : state) {
        const auto run = std::chrono::steady_clock::now();
        if (!run_quietly({"curl", "--silent", "--fail", addresses})) {
            state.SkipWithError("the curl tool failed");
            break;
        }
        state.SetIterationTime(seconds_since(run) / tool_fetches);
    }
    set_fetch_counters(state, state.iterations());
}

} // namespace

BENCHMARK(fetch_through_transfer)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(fetch_through_libcurl)->UseRealTime()->Unit(benchmark::kMicrosecond);
// Each iteration is one start of the tool.
BENCHMARK(fetch_through_curl_tool)->UseManualTime()->Iterations(5)->Unit(benchmark::kMicrosecond);

} // namespace wendaro::bench
