// The link extraction over any page text: the real matcher and the walk's cut
// must give what the plain scan gives, and nothing may crash or leak.
#include "platform/regex/pcre2_matcher.h"
#include "tests/doubles/memory_controls.h"
#include "tests/fuzz/oracle.h"
#include "walk/status_texts.h"
#include "walk/walk_step.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

using namespace wendaro;
using namespace wendaro::fuzzing;

void check_matcher(const std::string& page, const PlainLinks& expected)
{
    Pcre2Matcher matcher;
    matcher.set_pattern(link_pattern);
    matcher.set_global(true);
    const MatchList matches = matcher.execute(share(page));
    // Sizes are compared first, so the loop never indexes past the end of the shorter list.
    bool same = matches.size() == expected.matches.size();
    for (std::size_t i = 0; same && i < matches.size(); ++i)
        same = matches[i] == expected.matches[i];
    check(same, "the matcher's matches differ from the plain scan");
}

void check_walk_step(const std::string& page, const PlainLinks& expected)
{
    testing::Form1Rig rig;
    rig.WebBrowser1.current = "http://page.test";
    // Stored under the address the browser is on, so that completing the page leads the walk to
    // fetch this very text.
    rig.Inet1.pages[rig.WebBrowser1.current] = page;
    // A single draw is scripted, enough for one pick; a second would find the script empty.
    rig.random.draws = {0.5F};
    rig.complete_page();
    check(rig.List1.entries == expected.addresses, "List1 differs from the plain scan");
    check(rig.List2.entries == expected.addresses, "List2 differs from the plain scan");
    const bool journey_ends = expected.matches.empty();
    check(rig.Text1.value == (journey_ends ? std::string(status::end_of_journey) : page), "Text1");
    const bool picks = !expected.addresses.empty();
    check(rig.Label1.caption() == (picks ? status::redirecting : status::no_luck), "the last caption");
    check(rig.WebBrowser1.navigations.size() == (picks ? 1U : 0U), "the navigations");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Built with its length, since the input may contain zero bytes and has no terminator.
    const std::string page(reinterpret_cast<const char*>(data), size);
    const PlainLinks expected = plain_links(page);
    check_matcher(page, expected);
    check_walk_step(page, expected);
    return 0;
}
