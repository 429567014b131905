// Start here: the walk step, run for every page the browser completes. It
// fetches the page's source, extracts its links, backtracks when there are
// none, pauses, and picks the next destination at random.
#pragma once

#include "walk/controls.h"
#include "walk/platform.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace wendaro {

inline constexpr std::string_view link_pattern = R"(<a href="http\S[^>]*>)";

struct WalkControls {
    TextBox& Text1;
    TextBox& Text2;
    ListBox& List1;
    ListBox& List2;
    Label& Label1;
};

struct WalkPlatform {
    Browser& WebBrowser1;
    Transfer& Inet1;
    MatcherFactory make_matcher;
    RandomSource& random;
    Sleeper& sleeper;
};

// The names of the controls, of the handler, of the form-level objects and
// of the step's values are the window's own (Text1, LinkFinder, MatchText);
// the rest of the code names things in its own way.
class WalkStep {
public:
    WalkStep(WalkControls controls, WalkPlatform platform);

    // URL is the completed document's address, read only by the guard.
    void WebBrowser1_DocumentComplete(std::string_view URL);

private:
    // Values that live for one step; empty reads as "" or 0. MatchText and
    // LinkAddress are views into the page that LinkMatch holds a share of:
    // they are read before LinkMatch moves on, and it moves on only to
    // another match of the same page, so no write to a control, Text1's
    // included, can take their text away.
    struct StepValues {
        std::string_view MatchText;
        std::int32_t AddressStart = 0;
        std::int32_t AddressEnd = 0;
        std::string_view LinkAddress;
        std::int32_t RefillIndex = 0;
        float RefillBound = 0;
        float PickValue = 0;
    };

    void extract_links(StepValues& step);
    void cut_link_address(StepValues& step) const;
    bool advance_to_next_match(std::size_t& next);
    // False when the history is empty and the journey has ended.
    bool backtrack(StepValues& step);
    void refill_from_history(StepValues& step);
    void end_journey();
    void pick_destination(StepValues& step);
    void show_status(std::string_view caption);
    Matcher& link_finder();
    const MatchList& link_matches() const;

    WalkControls m_controls;
    WalkPlatform m_platform;
    std::unique_ptr<Matcher> LinkFinder;
    std::optional<MatchList> LinkMatches;
    // Kept from step to step: a step whose matching fails reads the match
    // that an earlier step left, in that step's page, which it keeps alive.
    std::optional<Match> LinkMatch;
};

} // namespace wendaro
