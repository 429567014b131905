#include "walk/walk_step.h"

#include "walk/link_address.h"
#include "walk/skip_rule.h"
#include "walk/status_texts.h"
#include "walk/wait.h"

#include <stdexcept>

namespace wendaro {
namespace {

constexpr float pause_seconds = 1;

// The blank page is where the browser starts, not a page of the walk.
bool is_walk_page(std::string_view URL)
{
    return !URL.empty() && URL != "about:blank";
}

ListIndex to_list_index(std::int32_t value)
{
    if (value < 0 || value > INT16_MAX) throw std::out_of_range("walk: index beyond the list's 16 bits");
    return static_cast<ListIndex>(value);
}

// A full list refuses the append and the step skips it. Asking first spares
// an exception for every link of a long page: those cost three times the
// rest of the step.
void append_link(ListBox& list, std::string_view address)
{
    if (!list.full()) list.append(address);
}

} // namespace

WalkStep::WalkStep(WalkControls controls, WalkPlatform platform) : m_controls(controls), m_platform(std::move(platform))
{
}

void WalkStep::WebBrowser1_DocumentComplete(std::string_view URL)
{
    m_platform.random.reseed();
    StepValues step;
    if (!test_or([&] { return is_walk_page(URL); }, false)) return;
    skip_on_failure([&] { LinkMatches.reset(); });
    skip_on_failure([&] { LinkFinder.reset(); });
    show_status(status::extracting);
    skip_on_failure([&] { m_controls.Text1.set_text(m_platform.Inet1.OpenURL(m_platform.WebBrowser1.location())); });
    skip_on_failure([&] { link_finder().set_pattern(link_pattern); });
    skip_on_failure([&] { link_finder().set_global(true); });
    skip_on_failure([&] { LinkMatches = link_finder().execute(m_controls.Text1.shared_text()); });
    if (test_or([&] { return !link_matches().empty(); }, true)) {
        extract_links(step);
    } else if (!backtrack(step)) {
        return;
    }
    pick_destination(step);
}

void WalkStep::extract_links(StepValues& step)
{
    std::size_t next = 0;
    skip_on_failure([&] {
        LinkMatch = link_matches().match(0);
        next = 1;
    });
    do {
        skip_on_failure([&] { step.MatchText = LinkMatch.value().text; });
        cut_link_address(step);
    } while (test_or([&] { return advance_to_next_match(next); }, false));
}

void WalkStep::cut_link_address(StepValues& step) const
{
    skip_on_failure([&] { step.AddressStart = position_of_quote(step.MatchText, 1) + 1; });
    skip_on_failure([&] { step.AddressEnd = position_of_quote(step.MatchText, step.AddressStart); });
    // An address that no quote closes is no address: append nothing, rather
    // than the address cut before. The cut would fail on it; it is told
    // apart first, since a tenth of a page's anchors may be such and a
    // failure costs a hundred times the test.
    if (step.AddressEnd < step.AddressStart) return;
    if (!skip_on_failure([&] { step.LinkAddress = text_between(step.MatchText, step.AddressStart, step.AddressEnd); }))
        return;
    skip_on_failure([&] { append_link(m_controls.List1, step.LinkAddress); });
    skip_on_failure([&] { append_link(m_controls.List2, step.LinkAddress); });
}

bool WalkStep::advance_to_next_match(std::size_t& next)
{
    const MatchList& matches = link_matches();
    if (next >= matches.size()) return false;
    LinkMatch = matches.match(next++);
    return true;
}

bool WalkStep::backtrack(StepValues& step)
{
    skip_on_failure([&] { m_controls.List1.clear(); });
    show_status(status::backtracking);
    if (!test_or([&] { return m_controls.List2.count() > 0; }, true)) {
        end_journey();
        return false;
    }
    refill_from_history(step);
    return true;
}

// Copies the history entries 1 to the integer part of r * count; the entry
// at 0 is never copied back. A failing start of the copy goes on into it,
// with the index it has; a failing advance ends it, as a failing step of a
// loop goes on past the loop.
void WalkStep::refill_from_history(StepValues& step)
{
    bool copying = test_or(
        [&] {
            const float r = m_platform.random.draw();
            const ListIndex history_count = m_controls.List2.count();
            step.RefillBound = r * static_cast<float>(history_count);
            step.RefillIndex = 1;
            return !(static_cast<float>(step.RefillIndex) > step.RefillBound);
        },
        true);
    while (copying) {
        skip_on_failure([&] { m_controls.List1.append(*m_controls.List2.entry_at(to_list_index(step.RefillIndex))); });
        copying = test_or(
            [&] {
                step.RefillIndex += 1;
                return !(static_cast<float>(step.RefillIndex) > step.RefillBound);
            },
            false);
    }
}

void WalkStep::end_journey()
{
    show_status(status::no_luck);
    skip_on_failure([&] { m_controls.Text1.set_text(std::string(status::end_of_journey)); });
}

void WalkStep::pick_destination(StepValues& step)
{
    skip_on_failure([&] { m_controls.List1.show(); });
    skip_on_failure([&] { Wait(pause_seconds, m_platform.sleeper); });
    bool nothing_to_pick = false;
    skip_on_failure([&] {
        const ListIndex candidate_count = m_controls.List1.count();
        nothing_to_pick = candidate_count == 0;
        const float r = m_platform.random.draw();
        step.PickValue = static_cast<float>(candidate_count) * r;
    });
    // An empty candidate list leaves the walk resting; say so, rather than
    // report a redirection that does not happen, also when the draw fails.
    if (nothing_to_pick) {
        show_status(status::no_luck);
        return;
    }
    const auto pick_index = [&] { return to_list_index(static_cast<std::int32_t>(step.PickValue)); };
    skip_on_failure([&] { m_controls.List1.select(pick_index()); });
    skip_on_failure([&] { m_controls.Text2.set_text(m_controls.List1.entry_at(pick_index())); });
    show_status(status::redirecting);
}

void WalkStep::show_status(std::string_view caption)
{
    skip_on_failure([&] { m_controls.Label1.set_caption(caption); });
    skip_on_failure([&] { m_controls.Label1.show(); });
}

Matcher& WalkStep::link_finder()
{
    if (!LinkFinder) LinkFinder = m_platform.make_matcher();
    return *LinkFinder;
}

const MatchList& WalkStep::link_matches() const
{
    if (!LinkMatches) throw std::logic_error("walk: the page has not been matched");
    return *LinkMatches;
}

} // namespace wendaro
