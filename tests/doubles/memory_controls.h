// In-memory controls and platform for the core's tests: scripted where the
// real ones are random or remote, recording where the real ones act.
#pragma once

#include "app/form1/form1.h"
#include "app/form1/initial_texts.h"
#include "platform/regex/pcre2_matcher.h"
#include "walk/controls.h"
#include "walk/platform.h"

#include <chrono>
#include <deque>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace wendaro::testing {

// A list box kept in a vector, whose contents and selection a test can read or set directly. A
// selection of -1 means that no entry is selected.
class MemoryListBox final : public ListBox {
public:
    std::vector<std::string> entries;
    ListIndex selected = -1;
    bool shown = false;
    // Makes each append throw until it is set back, for tests of a list that refuses entries.
    bool fail_appends = false;

    ListIndex selected_index() const override { return selected; }
    void clear() override
    {
        entries.clear();
        // The selection goes with the entries, since an index kept past them would point at
        // nothing.
        selected = -1;
    }
    void show() override { shown = true; }

protected:
    std::size_t entry_count() const override { return entries.size(); }
    SharedText entry_text(std::size_t index) const override { return share(entries.at(index)); }
    void append_entry(std::string_view text) override
    {
        // Thrown before the entry is stored, so a refused append leaves the list as it was.
        if (fail_appends) throw ControlError("test: append refused");
        entries.emplace_back(text);
    }
    void select_entry(std::size_t index) override { selected = static_cast<ListIndex>(index); }
};

// Holds its text in a public string, so a test can set it without going through replace_text.
class MemoryTextBox final : public TextBox {
public:
    explicit MemoryTextBox(std::string initial = {}) : value(std::move(initial)) {}
    std::string value;

    std::string text() const override { return value; }

protected:
    void replace_text(std::string_view text) override { value = text; }
};

class MemoryLabel final : public Label {
public:
    // Each caption set is kept in order, so that a test can see those shown in between and not
    // just the last.
    std::vector<std::string> captions;
    bool shown = false;

    // Until a caption is set, the label reads "Label1".
    std::string caption() const { return captions.empty() ? "Label1" : captions.back(); }
    void set_caption(std::string_view caption) override { captions.emplace_back(caption); }
    void show() override { shown = true; }
};

// Records where it is sent and loads nothing. No completion comes by itself: the test has to
// report it, as the rig's complete_page does.
class FakeBrowser final : public Browser {
public:
    std::vector<std::string> navigations;
    std::string current;
    bool shown = false;
    // Makes location throw, while navigations are still recorded.
    bool fail_location = false;

    // Navigating arrives at once, as far as the location is concerned.
    void navigate(std::string_view address) override
    {
        navigations.emplace_back(address);
        current = address;
    }
    std::string location() const override
    {
        if (fail_location) throw std::runtime_error("test: no location");
        return current;
    }
    void show() override { shown = true; }
};

// Serves pages from a map keyed by the exact address, so a trailing slash makes another page.
class ScriptedTransfer final : public Transfer {
public:
    std::map<std::string, std::string> pages;
    std::vector<std::string> fetched;

    std::string OpenURL(std::string_view address) override
    {
        // Recorded before the lookup, so an address that fails is listed too.
        fetched.emplace_back(address);
        const auto page = pages.find(std::string(address));
        // Only an address missing from the map fails; a page scripted as empty text is returned as
        // such.
        if (page == pages.end()) throw std::runtime_error("test: no such page");
        return page->second;
    }
};

// Hands out the scripted draws from the front, one for each call. Reseeding is only counted and
// leaves the draws still to come unchanged.
class ScriptedRandom final : public RandomSource {
public:
    std::deque<float> draws;
    int reseeds = 0;

    void reseed() override { ++reseeds; }
    float draw() override
    {
        // Running out throws instead of giving a default, so code that draws more often than the
        // test expects is noticed.
        if (draws.empty()) throw std::logic_error("test: more draws than scripted");
        const float r = draws.front();
        draws.pop_front();
        return r;
    }
};

// Returns at once and keeps each duration asked for, so tests check the pauses without waiting for
// them.
class RecordingSleeper final : public Sleeper {
public:
    std::vector<std::chrono::milliseconds> pauses;
    void sleep(std::chrono::milliseconds duration) override { pauses.push_back(duration); }
};

// A whole Form1 over in-memory controls and the real matcher, with the
// transfer and the random source the test chooses.
template <typename TransferType, typename RandomType> struct BasicForm1Rig {
    BasicForm1Rig() = default;
    // The tag marks arguments meant for the transfer's constructor, which keeps this template from
    // being chosen when a rig is copied.
    template <typename... TransferArgs>
    explicit BasicForm1Rig(std::in_place_t, TransferArgs&&... transfer_args)
        : Inet1(std::forward<TransferArgs>(transfer_args)...)
    {
    }

    MemoryTextBox Text1{std::string(initial::prompt)};
    MemoryTextBox Text2{"http://start.test"};
    MemoryTextBox Text3{"Text3"};
    MemoryListBox List1;
    MemoryListBox List2;
    MemoryLabel Label1;
    FakeBrowser WebBrowser1;
    TransferType Inet1;
    RandomType random;
    RecordingSleeper sleeper;
    // Declared last because members are built in order of declaration and destroyed in reverse:
    // the form is given the controls above it, which exist before it and outlast it.
    Form1 form{{Text1, Text2, Text3, List1, List2, Label1},
               {WebBrowser1, Inet1, pcre2_matcher_factory(), random, sleeper}};

    // The browser completes the page it was sent to last.
    void complete_page() { form.WebBrowser1_DocumentComplete(WebBrowser1.current); }
};

using Form1Rig = BasicForm1Rig<ScriptedTransfer, ScriptedRandom>;

} // namespace wendaro::testing
