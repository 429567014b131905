#include "platform/loads/network_guard.h"

#include "tests/doubles/network_doubles.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace wendaro::testing {
namespace {

using Kind = NetworkGuard::Passage::Kind;

const std::string web_page = "http://93.184.216.34/links";
const std::string other_web_page = "http://8.8.8.8/";
const std::string router = "http://192.168.1.1/apply.cgi?action=reboot";
const std::string nas = "http://10.0.0.2/share";
const std::string printer = "http://127.0.0.1:631/";

// The guard as the browser drives it: WebKit asks, the hosts are placed,
// the guard decides.
class NetworkGuardTest : public ::testing::Test {
protected:
    // Whether WebKit's navigation goes ahead, from the page the browser shows.
    bool goes(const std::string& address, const std::string& page, bool redirect = false, bool gesture = false)
    {
        const std::optional<NetworkGuard::Passage> passage = guard.passage({address, gesture, redirect}, page);
        last_kind = passage ? std::optional(passage->kind) : std::nullopt;
        return !passage || !guard.refuses(*passage, NetworkGuard::look_up(*passage, spaces, resolver));
    }

    NetworkGuard guard;
    const AddressSpaces spaces{};
    const TableResolver resolver{{
        {"web.example", {"93.184.216.34"}},
        {"router.example", {"192.168.1.1"}},
    }};
    std::optional<Kind> last_kind;
};

TEST_F(NetworkGuardTest, RefusesTheWalksPickFromTheWebIntoTheUsersNetwork)
{
    for (const std::string& deeper : {router, nas, printer, std::string("http://localhost:8080/")}) {
        SCOPED_TRACE(deeper);
        guard.program_navigates(deeper, Initiator::walk);
        EXPECT_FALSE(goes(deeper, web_page));
        EXPECT_EQ(last_kind, Kind::pick);
        // The page that says so lies where the walk was refused from.
        EXPECT_EQ(guard.space_of_page(deeper), AddressSpace::public_network);
    }
    guard.program_navigates(other_web_page, Initiator::walk);
    EXPECT_TRUE(goes(other_web_page, web_page));
    EXPECT_EQ(guard.space_of_page(other_web_page), AddressSpace::public_network);
}

// The user typed a private address: the walk goes on there freely, but not
// on into the machine itself, and once out on the web, not back in.
TEST_F(NetworkGuardTest, LetsAWalkThatStartedInTheUsersNetworkWalkThere)
{
    guard.program_navigates(router, Initiator::user);
    EXPECT_TRUE(goes(router, web_page));
    EXPECT_EQ(last_kind, std::nullopt);
    guard.program_navigates(nas, Initiator::walk);
    EXPECT_TRUE(goes(nas, router));
    EXPECT_EQ(guard.space_of_page(nas), AddressSpace::private_network);
    guard.program_navigates(printer, Initiator::walk);
    EXPECT_FALSE(goes(printer, nas));
    guard.program_navigates(web_page, Initiator::walk);
    EXPECT_TRUE(goes(web_page, nas));
    guard.program_navigates(router, Initiator::walk);
    EXPECT_FALSE(goes(router, web_page));
}

// Play, a listed link and a link in the page go anywhere, from anywhere,
// and what the walk found before counts no more.
TEST_F(NetworkGuardTest, LetsEveryActOfTheUsersGoAnywhere)
{
    guard.program_navigates(router, Initiator::walk);
    ASSERT_FALSE(goes(router, web_page));
    guard.program_navigates(router, Initiator::user);
    EXPECT_TRUE(goes(router, router));
    EXPECT_EQ(guard.space_of_page(router), std::nullopt);
    EXPECT_TRUE(goes(printer, web_page, false, true));
    EXPECT_TRUE(goes("http://router.example/", web_page, false, true));
    EXPECT_EQ(resolver.lookups, 0);
    // WebKit may ask about a navigation that the next one replaced.
    guard.program_navigates(printer, Initiator::user);
    guard.program_navigates(printer + "last", Initiator::user);
    EXPECT_TRUE(goes(printer, web_page));
    EXPECT_TRUE(goes(printer + "last", web_page));
}

// A script, a refresh or a frame of a page on the web stays out of the
// user's network; one of a page the user opened there does not.
TEST_F(NetworkGuardTest, RefusesAPagesOwnNavigationDeeperThanThePage)
{
    EXPECT_TRUE(goes(nas, router));
    EXPECT_FALSE(goes(router, web_page));
    EXPECT_EQ(last_kind, Kind::page);
    EXPECT_TRUE(goes(other_web_page, web_page));
    // A page without a host lies where the walk came from.
    EXPECT_TRUE(goes("about:blank", web_page));
    EXPECT_FALSE(goes(nas, "about:blank"));
    // The program's navigation is known by where it goes.
    guard.program_navigates(printer, Initiator::user);
    EXPECT_FALSE(goes(router, web_page));
}

// Each hop goes no deeper than the one before, whoever began the load.
TEST_F(NetworkGuardTest, RefusesARedirectFromTheWebIntoTheUsersNetwork)
{
    guard.program_navigates(web_page, Initiator::user);
    ASSERT_TRUE(goes(web_page, router));
    EXPECT_FALSE(goes(router, router, true));
    EXPECT_EQ(last_kind, Kind::redirect);
    EXPECT_TRUE(guard.redirect_refused(router));
    EXPECT_FALSE(guard.redirect_refused(router));
    guard.program_navigates(router, Initiator::user);
    ASSERT_TRUE(goes(router, web_page));
    EXPECT_TRUE(goes(nas, web_page, true));
    EXPECT_TRUE(goes(web_page, web_page, true));
    EXPECT_FALSE(goes(nas, web_page, true));
    EXPECT_FALSE(guard.redirect_refused(web_page));
}

// Names are looked up; one that resolves to nothing goes ahead, for the
// browser to find the same.
TEST_F(NetworkGuardTest, PlacesNamesAsTheyResolve)
{
    guard.program_navigates("http://router.example/", Initiator::walk);
    const std::optional<NetworkGuard::Passage> passage =
        guard.passage({"http://router.example/", false, false}, "http://web.example/");
    ASSERT_TRUE(passage);
    EXPECT_TRUE(passage->needs_lookup());
    EXPECT_TRUE(guard.refuses(*passage, NetworkGuard::look_up(*passage, spaces, resolver)));
    EXPECT_EQ(resolver.lookups, 2);
    EXPECT_TRUE(goes("http://nowhere.invalid/", web_page));
    EXPECT_FALSE(guard.passage({router, false, false}, web_page)->needs_lookup());
}

} // namespace
} // namespace wendaro::testing
