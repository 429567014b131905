// The step's second fetch gets the page the browser was shown: on sites
// that refuse a client without a browser's user agent, behind checks that
// give the browser a cookie and reload, and across hosts, where each gets
// its own cookies only and a Secure cookie never goes over http.
#include "app/source_view/source_view.h"
#include "app/window/form1_window.h"
#include "tests/display/widgets.h"
#include "tests/display/x_server.h"
#include "tests/doubles/window_doubles.h"
#include "tests/gui/fresh_home.h"
#include "tests/support/loopback_site.h"
#include "tests/support/main_loop.h"

#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace wendaro::testing {
namespace {

using Entries = std::vector<std::string>;

// Every cookie value holds it, so that a cookie written to a file is found.
constexpr std::string_view marker = "crumb";

// How a site tells a browser from a client that only fetches.
enum class Check {
    // 403 without a browser's user agent.
    user_agent,
    // A page that sets a cookie by script, for the user agent that asked,
    // and reloads; the page comes only with that cookie.
    script_cookie,
    // The same with the cookie sent as Set-Cookie, HttpOnly.
    set_cookie,
};

std::ostream& operator<<(std::ostream& out, Check check)
{
    constexpr const char* names[] = {"user_agent", "script_cookie", "set_cookie"};
    return out << names[static_cast<int>(check)];
}

bool has_cookie(std::string_view header, std::string_view pair)
{
    const std::string spaced = "; " + std::string(header) + ";";
    return spaced.find("; " + std::string(pair) + ";") != std::string::npos;
}

bool has_cookie_named(std::string_view header, std::string_view name)
{
    const std::string spaced = "; " + std::string(header);
    return spaced.find("; " + std::string(name) + "=") != std::string::npos;
}

// A site whose pages are behind a check, on a loopback host of its own. It
// logs whether each request got the page or the check.
class CheckedSite {
public:
    struct Answer {
        std::string path;
        bool by_browser;
        bool page;
    };

    CheckedSite(Check check, std::string host) : m_check(check), site(LoopbackSite::Scheme::http, std::move(host))
    {
        site.fallback(
            [this](const httplib::Request& request, httplib::Response& response) { answer(request, response); });
    }

    void page(const std::string& path, std::string body)
    {
        const std::lock_guard lock(m_mutex);
        m_pages[path] = std::move(body);
    }

    std::vector<Answer> answers() const
    {
        const std::lock_guard lock(m_mutex);
        return m_answers;
    }

    Check check() const { return m_check; }
    std::string cookie_name() const { return m_check == Check::script_cookie ? "check" : "clearance"; }

private:
    void answer(const httplib::Request& request, httplib::Response& response)
    {
        const std::lock_guard lock(m_mutex);
        const auto found = m_pages.find(request.path);
        const bool passes = passes_check(request);
        m_answers.push_back({request.path, by_browser(request), found != m_pages.end() && passes});
        if (found == m_pages.end()) {
            response.status = 404;
        } else if (passes) {
            response.set_content(found->second, "text/html; charset=utf-8");
        } else {
            refuse(request, response);
        }
    }

    bool passes_check(const httplib::Request& request) const
    {
        const std::string user_agent = request.get_header_value("User-Agent");
        if (m_check == Check::user_agent) return user_agent.find("AppleWebKit") != std::string::npos;
        const std::string cookies = request.get_header_value("Cookie");
        for (const auto& [token, given_to] : m_tokens)
            if (given_to == user_agent && has_cookie(cookies, cookie_name() + "=" + token)) return true;
        return false;
    }

    // The refusal holds no link: a step that gets it finds nothing there.
    void refuse(const httplib::Request& request, httplib::Response& response)
    {
        if (m_check == Check::user_agent) {
            response.status = 403;
            response.set_content("<p>Please identify your client.</p>", "text/html");
            return;
        }
        const std::string token = std::string(marker) + std::to_string(m_tokens.size());
        m_tokens[token] = request.get_header_value("User-Agent");
        response.status = 503;
        if (m_check == Check::set_cookie) {
            response.set_header("Set-Cookie", cookie_name() + "=" + token + "; Path=/; HttpOnly");
            response.set_content("<p>Checking your browser.</p><script>location.reload();</script>", "text/html");
        } else {
            response.set_content("<p>Checking your browser.</p><script>document.cookie = '" + cookie_name() + "=" +
                                     token + "; path=/'; location.reload();</script>",
                                 "text/html");
        }
    }

    const Check m_check;
    mutable std::mutex m_mutex;
    std::map<std::string, std::string> m_pages;
    // Each token given, with the user agent it was given to.
    std::map<std::string, std::string> m_tokens;
    std::vector<Answer> m_answers;

public:
    // Last, so that it stops serving before what it serves from goes.
    LoopbackSite site;
};

class SecondFetchTest : public ::testing::Test {
protected:
    SecondFetchTest()
    {
        window->present();
        EXPECT_TRUE(iterate_until([this] { return window->get_child()->get_width() > 0; }));
    }

    std::string source() { return widget_named<SourceView>(*window, "Text1").text(); }
    Entries candidates() { return list_entries(widget_named<Gtk::Widget>(*window, "List1")); }

    void play_from(const std::string& address)
    {
        widget_named<Gtk::Entry>(*window, "Text2").set_text(address);
        click(widget_named<Gtk::Widget>(*window, "Play"));
    }

    WebKitCookieManager* cookie_manager()
    {
        WebKitWebView* const view = WEBKIT_WEB_VIEW(widget_named<Gtk::Widget>(*window, "WebBrowser1").gobj());
        return webkit_network_session_get_cookie_manager(webkit_web_view_get_network_session(view));
    }

    // The names of the cookies that the browser holds for address.
    Entries cookies_held_for(const std::string& address)
    {
        struct Read {
            Entries names;
            bool done = false;
        } read;
        webkit_cookie_manager_get_cookies(
            cookie_manager(), address.c_str(), nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                auto& into = *static_cast<Read*>(data);
                GList* const cookies =
                    webkit_cookie_manager_get_cookies_finish(WEBKIT_COOKIE_MANAGER(source), result, nullptr);
                for (GList* item = cookies; item != nullptr; item = item->next)
                    into.names.push_back(soup_cookie_get_name(static_cast<SoupCookie*>(item->data)));
                g_list_free_full(cookies, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
                into.done = true;
            },
            &read);
        EXPECT_TRUE(iterate_until([&] { return read.done; }));
        return read.names;
    }

    // As an https page of the host would have set it: the browser holds it
    // for https alone.
    void add_secure_cookie(const char* name, const char* host)
    {
        WebKitCookieManager* const manager = cookie_manager();
        SoupCookie* const cookie = soup_cookie_new(name, "crumb", host, "/", -1);
        soup_cookie_set_secure(cookie, TRUE);
        bool added = false;
        webkit_cookie_manager_add_cookie(
            manager, cookie, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer done) {
                *static_cast<bool*>(done) =
                    webkit_cookie_manager_add_cookie_finish(WEBKIT_COOKIE_MANAGER(source), result, nullptr);
            },
            &added);
        soup_cookie_free(cookie);
        ASSERT_TRUE(iterate_until([&] { return added; }));
        EXPECT_EQ(cookies_held_for("https://" + std::string(host) + "/"), Entries{name});
    }

    static std::string page(std::string_view name, const Entries& links, std::string_view more = "")
    {
        std::string html = "<html><body><p>page " + std::string(name) + "</p>\n";
        for (const std::string& link : links)
            html += "<a href=\"" + link + "\">on</a>\n";
        return html + std::string(more) + "</body></html>\n";
    }

    LoopbackSite rest;
    ShortSleeper sleeper;
    RepeatingRandom random{{0.999F}};
    std::unique_ptr<Form1Window> window = std::make_unique<Form1Window>(sleeper, random);
};

class EachCheckTest : public SecondFetchTest, public ::testing::WithParamInterface<Check> {};

// Started at the page behind the check, the walk takes its link and rests
// on the load that never ends.
TEST_P(EachCheckTest, TheStepGetsThePageBehindTheCheck)
{
    CheckedSite checked(GetParam(), "127.0.0.1");
    rest.endless("/endless");
    const std::string shown = page("/checked", {rest.address("/endless")});
    checked.page("/checked", shown);
    play_from(checked.site.address("/checked"));
    ASSERT_TRUE(iterate_until([&] { return rest.requested("/endless", true); })) << "the walk ended: " << source();
    EXPECT_EQ(source(), shown);
    EXPECT_EQ(candidates(), Entries{rest.address("/endless")});
    EXPECT_EQ(files_written_under_home(marker), Entries{});
}

INSTANTIATE_TEST_SUITE_P(Checks, EachCheckTest,
                         ::testing::Values(Check::user_agent, Check::script_cookie, Check::set_cookie),
                         ::testing::PrintToStringParamName());

// The first request of path in the log, by the browser or by the transfer.
const LoopbackSite::Request* request_of(const std::vector<LoopbackSite::Request>& log, std::string_view path,
                                        bool by_browser)
{
    for (const LoopbackSite::Request& request : log)
        if (request.path == path && request.by_browser() == by_browser) return &request;
    return nullptr;
}

// A walk from 127.0.0.1 to 127.0.0.2 and back: each host's page sets
// cookies, by Set-Cookie (one HttpOnly) and by script; 127.0.0.1 also holds
// a Secure cookie. The transfer asks each host with that host's cookies and
// no other's, without the Secure one over http, and otherwise as the browser
// asked: its user agent, its Accept and its languages.
TEST_F(SecondFetchTest, AsksEachHostAsTheBrowserDidWithItsOwnCookiesAndNoSecureOneOverHttp)
{
    LoopbackSite first;
    LoopbackSite second(LoopbackSite::Scheme::http, "127.0.0.2");
    rest.endless("/endless");
    const auto set_cookies = [](std::string body, Entries cookies) {
        return [body = std::move(body), cookies = std::move(cookies)](const httplib::Request&,
                                                                      httplib::Response& response) {
            for (const std::string& cookie : cookies)
                response.headers.emplace("Set-Cookie", cookie);
            response.set_content(body, "text/html; charset=utf-8");
        };
    };
    first.route("/a", set_cookies(page("/a", {second.address("/b")},
                                       "<script>document.cookie = 'a_script=crumb; path=/';</script>"),
                                  {"a_plain=crumb; Path=/", "a_httponly=crumb; Path=/; HttpOnly"}));
    second.route("/b", set_cookies(page("/b", {first.address("/c")}), {"b_plain=crumb; Path=/"}));
    first.page("/c", page("/c", {rest.address("/endless")}));
    add_secure_cookie("a_secure", "127.0.0.1");
    play_from(first.address("/a"));
    ASSERT_TRUE(iterate_until([&] { return rest.requested("/endless", true); })) << "the walk ended: " << source();

    const std::vector<LoopbackSite::Request> at_first = first.requests();
    const std::vector<LoopbackSite::Request> at_second = second.requests();
    const LoopbackSite::Request* const fetch_b = request_of(at_second, "/b", false);
    const LoopbackSite::Request* const load_b = request_of(at_second, "/b", true);
    const LoopbackSite::Request* const fetch_c = request_of(at_first, "/c", false);
    ASSERT_TRUE(fetch_b && load_b && fetch_c);
    EXPECT_EQ(fetch_b->user_agent, load_b->user_agent);
    EXPECT_EQ(fetch_b->accept, load_b->accept);
    EXPECT_EQ(fetch_b->accept_language, load_b->accept_language);
    EXPECT_FALSE(fetch_b->accept_language.empty());
    EXPECT_EQ(fetch_b->cookie, "b_plain=crumb");
    for (const std::string_view cookie : {"a_plain=crumb", "a_httponly=crumb", "a_script=crumb"})
        EXPECT_TRUE(has_cookie(fetch_c->cookie, cookie)) << cookie << " in " << fetch_c->cookie;
    for (const LoopbackSite::Request& request : at_first) {
        EXPECT_FALSE(has_cookie_named(request.cookie, "a_secure")) << request.path << ": " << request.cookie;
        EXPECT_FALSE(has_cookie_named(request.cookie, "b_plain")) << request.path << ": " << request.cookie;
    }
    for (const LoopbackSite::Request& request : at_second)
        for (const std::string_view name : {"a_plain", "a_httponly", "a_script", "a_secure"})
            EXPECT_FALSE(has_cookie_named(request.cookie, name)) << request.path << ": " << request.cookie;
    EXPECT_EQ(files_written_under_home(marker), Entries{});
}

// A walk through a web of the three kinds of site, a host each: page n
// links to page n + 1 (last, so that the walk takes it) and two others; the
// last page leads to the rest. Nearly every fetch gets what the browser was
// shown: the page, or, in the step of a check page that completes before it
// reloads, the check or, better, the page; and no host gets another's cookie.
TEST_F(SecondFetchTest, AWalkThroughCheckedSitesFetchesThePagesTheBrowserWasShown)
{
    constexpr int pages = 12;
    CheckedSite sites[] = {
        {Check::user_agent, "127.0.0.1"}, {Check::script_cookie, "127.0.0.2"}, {Check::set_cookie, "127.0.0.3"}};
    const auto address = [&](int n) { return sites[n % 3].site.address("/p" + std::to_string(n)); };
    rest.endless("/endless");
    for (int n = 0; n < pages; ++n) {
        const std::string next = n + 1 < pages ? address(n + 1) : rest.address("/endless");
        sites[n % 3].page("/p" + std::to_string(n),
                          page("/p" + std::to_string(n), {address((n + 5) % pages), address((n + 7) % pages), next}));
    }
    play_from(address(0));
    ASSERT_TRUE(iterate_until([&] { return rest.requested("/endless", true); }, std::chrono::seconds(60)))
        << "the walk ended: " << source();

    int fetches_of_shown_pages = 0;
    int got_what_was_shown = 0;
    for (const CheckedSite& checked : sites) {
        // What the browser was last shown at each path: the page, or the check.
        std::map<std::string, bool> shown_page;
        for (const CheckedSite::Answer& answer : checked.answers()) {
            if (answer.by_browser) {
                shown_page[answer.path] = answer.page;
                continue;
            }
            if (!shown_page.contains(answer.path)) continue;
            ++fetches_of_shown_pages;
            got_what_was_shown += answer.page || !shown_page[answer.path] ? 1 : 0;
        }
        for (const LoopbackSite::Request& request : checked.site.requests()) {
            for (const CheckedSite& other : sites) {
                if (&other == &checked || other.check() == Check::user_agent) continue;
                EXPECT_FALSE(has_cookie_named(request.cookie, other.cookie_name()))
                    << checked.check() << " got " << request.cookie;
            }
        }
    }
    std::cout << "of the transfer's " << fetches_of_shown_pages << " fetches of a page the browser was shown, "
              << got_what_was_shown << " got what the browser was shown\n";
    EXPECT_GE(fetches_of_shown_pages, pages);
    EXPECT_GE(got_what_was_shown * 10, fetches_of_shown_pages * 9);
    EXPECT_EQ(files_written_under_home(marker), Entries{});
}

} // namespace
} // namespace wendaro::testing
