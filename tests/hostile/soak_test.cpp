// A long walk over a generated web on loopback, with dead ends, links to
// nowhere and hostile pages mixed in: the real transfer and matcher, the
// controls in memory, a browser that arrives at once and no pause. The walk
// must not crash, not stall, keep its memory and still be moving at the end.
// WENDARO_SOAK_STEPS sets the number of steps (200 unless told).
#include "platform/fetch/curl_transfer.h"
#include "platform/system/clock_random.h"
#include "tests/doubles/memory_controls.h"
#include "tests/hostile/hostile_pages.h"
#include "tests/support/loopback_socket.h"
#include "tests/support/pages.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>

namespace wendaro::testing {
namespace {

using namespace std::chrono_literals;
using SoakRig = BasicForm1Rig<CurlTransfer, ClockRandom>;

int soak_steps()
{
    const char* steps = std::getenv("WENDARO_SOAK_STEPS");
    return steps != nullptr ? std::stoi(steps) : 200;
}

// A figure of /proc/self/status, in kB.
long status_kilobytes(std::string_view field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(field)) return std::stol(line.substr(field.size()));
    throw std::runtime_error("test: no " + std::string(field) + " in /proc/self/status");
}

// Under AddressSanitizer freed memory waits in quarantine, so the resident
// size says nothing about the program's own; there the walk alone is soaked.
constexpr bool measures_memory =
#if defined(__SANITIZE_ADDRESS__)
    false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    false;
#else
    true;
#endif
#else
    true;
#endif

// A few hundred pages: most link to other pages, every tenth is a dead end,
// and some links lead nowhere (404 without a body) or to hostile pages.
class GeneratedWeb {
public:
    static constexpr int pages = 300;

    GeneratedWeb()
    {
        add_hostile_pages();
        std::mt19937 engine(20261218);
        for (int page = 0; page < pages; ++page)
            add_page(page, engine);
    }

    std::string page_url(int page) const { return m_server.url("/p/" + std::to_string(page)); }
    bool is_hostile(const std::string& address) const
    {
        return std::find(m_hostile.begin(), m_hostile.end(), address) != m_hostile.end();
    }

private:
    void serve(Connection& connection) const
    {
        const auto site = m_sites.find(connection.path());
        if (site != m_sites.end())
            site->second(connection);
        else
            respond(connection, "404 Not Found", "", "");
    }

    void add_page(int page, std::mt19937& engine)
    {
        const std::string path = "/p/" + std::to_string(page);
        if (page % 10 == 9) {
            add(path, [](Connection& c) { serve_page(c, "<p>a dead end</p>"); });
            return;
        }
        std::uniform_int_distribution<int> link_count(2, 8);
        std::uniform_int_distribution<int> kind(0, 99);
        std::uniform_int_distribution<int> other(0, pages - 1);
        std::uniform_int_distribution<std::size_t> hostile(0, m_hostile.size() - 1);
        Entries links;
        for (int count = link_count(engine); count > 0; --count) {
            const int roll = kind(engine);
            if (roll < 80)
                links.push_back(page_url(other(engine)));
            else if (roll < 87)
                links.push_back(m_server.url("/nowhere/" + std::to_string(other(engine))));
            else
                links.push_back(m_hostile[hostile(engine)]);
        }
        add(path, [page = anchors(links)](Connection& c) { serve_page(c, page); });
    }

    void add_hostile_pages()
    {
        add_hostile("/h/loop", [](Connection& c) { serve_redirect(c, c.path()); });
        add_hostile("/h/file", [](Connection& c) { serve_redirect(c, "file:///etc/passwd"); });
        add_hostile("/h/ftp", [](Connection& c) { serve_redirect(c, "ftp://127.0.0.1/"); });
        add_hostile("/h/closed", serve_closed_mid_body);
        add_hostile("/h/bomb",
                    [bomb = gzip(std::string(std::size_t{1} << 20, '\0'), 64)](Connection& c) { serve_gzip(c, bomb); });
        add_hostile("/h/forever", serve_chunks_forever);
        add_hostile("/h/drip", serve_one_byte_a_second);
        add_hostile("/h/silent", serve_silence);
        const std::string back = "<a href=\"" + page_url(1) + "\">back</a>";
        add_hostile("/h/latin", [page = back + "caf\xe9 \x80"](Connection& c) { serve_page(c, page); });
        add_hostile("/h/nul", [page = back + std::string(3, '\0')](Connection& c) { serve_page(c, page); });
        add_hostile("/h/unclosed", [page = back + "<a href=\"http" + std::string(1 << 20, 'r')](Connection& c) {
            serve_page(c, page);
        });
        add_hostile("/h/odd", [page = back + "<a href=\"http://127.0.0.1/a b\nc\"><a href=\"httpjavascript:x()\">"](
                                  Connection& c) { serve_page(c, page); });
        m_hostile.push_back(m_refusing.address("/"));
        // As many hostile links among them as on the other pages, so that the
        // mix stays once this page has filled the lists.
        Entries many;
        for (int i = 0; i < 100'000; ++i)
            many.push_back(i % 8 == 0 ? m_hostile[static_cast<std::size_t>(i / 8) % m_hostile.size()]
                                      : page_url(i % pages));
        add_hostile("/h/many", [page = anchors(many)](Connection& c) { serve_page(c, page); });
    }

    void add_hostile(const std::string& path, std::function<void(Connection&)> site)
    {
        m_hostile.push_back(m_server.url(path));
        add(path, std::move(site));
    }

    void add(const std::string& path, std::function<void(Connection&)> site) { m_sites[path] = std::move(site); }

    const RefusingPort m_refusing;
    Entries m_hostile;
    std::map<std::string, std::function<void(Connection&)>> m_sites;
    // Last, so that it stops before the pages it serves go.
    RawSocketServer m_server{[this](Connection& c) { serve(c); }};
};

TransferSettings soak_settings()
{
    TransferSettings settings;
    settings.request_timeout = 1s;
    settings.connect_timeout = 500ms;
    return settings;
}

struct Resident {
    long kilobytes = 0;
    // Before the allocator gives back what it keeps for reuse: after a body
    // that met the 32 MiB cap glibc holds on to about as much.
    long untrimmed_kilobytes = 0;
};

// The resident size right after a step over an ordinary page, so that the
// two figures compare like with like: whatever the walk last met, the text
// and the matches it holds are small at both. Memory the allocator only
// keeps is given back first, so that what remains is what the walk holds.
Resident settled_size(SoakRig& rig, const GeneratedWeb& web)
{
    rig.WebBrowser1.navigate(web.page_url(0));
    rig.complete_page();
    Resident resident;
    resident.untrimmed_kilobytes = status_kilobytes("VmRSS:");
    malloc_trim(0);
    resident.kilobytes = status_kilobytes("VmRSS:");
    return resident;
}

TEST(Soak, TheWalkGoesOnWithoutGrowing)
{
    const GeneratedWeb web;
    SoakRig rig{std::in_place, soak_settings()};
    rig.Text2.value = web.page_url(0);
    rig.form.Play_Click();

    const int steps = soak_steps();
    const int warm_up = steps / 4;
    Resident warm;
    int rests = 0;
    int hostile_visits = 0;
    std::set<std::string> lately;
    for (int step = 0; step < steps; ++step) {
        if (step == warm_up) warm = settled_size(rig, web);
        const std::size_t navigations = rig.WebBrowser1.navigations.size();
        rig.complete_page();
        // A walk that rests is moved on as its user would: Play again.
        if (rig.WebBrowser1.navigations.size() == navigations) {
            ++rests;
            rig.form.Play_Click();
        }
        if (web.is_hostile(rig.WebBrowser1.current)) ++hostile_visits;
        if (step >= steps - 20) lately.insert(rig.WebBrowser1.current);
    }
    const Resident end = settled_size(rig, web);

    std::cout << "soak: " << steps << " steps, " << hostile_visits << " to hostile pages, " << rests << " rests; List1 "
              << rig.List1.entries.size() << ", List2 " << rig.List2.entries.size() << " entries\n"
              << "soak: RSS after warm-up " << warm.kilobytes << " kB, at the end " << end.kilobytes << " kB, growth "
              << end.kilobytes - warm.kilobytes << " kB (untrimmed " << warm.untrimmed_kilobytes << " and "
              << end.untrimmed_kilobytes << " kB, peak " << status_kilobytes("VmHWM:") << " kB)\n";
    RecordProperty("rss_after_warm_up_kb", std::to_string(warm.kilobytes));
    RecordProperty("rss_at_end_kb", std::to_string(end.kilobytes));
    EXPECT_GE(lately.size(), 5U) << "the walk hardly moves in its last 20 steps";
    EXPECT_LT(rests, steps / 4);
    if (measures_memory) {
        EXPECT_LT(end.kilobytes - warm.kilobytes, 20 * 1024);
    }
}

} // namespace
} // namespace wendaro::testing
