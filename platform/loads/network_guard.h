// Which of the browser's navigations may go into the user's own network.
// The user's own go anywhere: the program's navigations made for the user,
// and the links and forms the user follows in the page. The rest are the
// walk's, made with nobody to stop them: the pick, a page's own navigation
// (a script, a refresh, a frame) and a server's redirect. Each goes no
// deeper into the user's network than where it comes from: the page the
// browser shows, or for a redirect the address that redirects. No toolkit:
// the browser asks, has the hosts looked up off its main thread, and acts
// on the verdict.
#pragma once

#include "walk/address_space.h"

#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace wendaro {

class NetworkGuard {
public:
    // What WebKit asks about a navigation of the page or of one of its
    // frames; it does not say which.
    struct Asked {
        // In WebKit's form.
        std::string_view address;
        bool users_gesture = false;
        bool redirect = false;
    };
    // A navigation to check: where it comes from, known or to be looked up,
    // and where it goes.
    struct Passage {
        enum class Kind { pick, page, redirect };
        Kind kind;
        std::string address;
        std::optional<AddressSpace> from_space;
        // Looked up when from_space is none; no host counts as the web.
        std::string from_host;
        std::string to_host;
        bool needs_lookup() const;
    };
    struct Spaces {
        AddressSpace from;
        std::optional<AddressSpace> to;
    };

    // The program sends the browser to address, in WebKit's form (of its
    // start at least, up to its host). Until it sends the browser elsewhere,
    // what WebKit asks about a navigation to that host it asks about this
    // one: WebKit may ask about a navigation that the next replaces, and
    // another navigation to the same host lies where this one does.
    void program_navigates(std::string_view address, Initiator who);

    // What the navigation needs checked, or none: it goes ahead.
    // page_address: the page the browser shows.
    std::optional<Passage> passage(const Asked& asked, std::string_view page_address);
    // Needs nothing of the guard's: for a thread of its own.
    static Spaces look_up(const Passage& passage, const AddressSpaces& spaces, const Resolver& resolver);
    // Whether the navigation is refused. The spaces found stay with the hosts,
    // for what comes from there: where the navigation comes from, its own;
    // where it goes, its own if the walk may go there, else the space the
    // walk came from.
    bool refuses(const Passage& passage, const Spaces& found);

    // The space of the page at address as the program found it when it let
    // the walk go there, or refused to; none for a page of the user's, or one
    // it did not check. What comes from that page goes no deeper.
    std::optional<AddressSpace> space_of_page(std::string_view address) const;
    // Whether the load of address failed because its redirect there was
    // refused; told once.
    bool redirect_refused(std::string_view address);

private:
    struct Pending {
        std::string host;
        Initiator who;
    };
    struct Found {
        std::string host;
        AddressSpace space;
    };

    void users_act(const std::string& host);
    Passage passage_from(Passage::Kind kind, const std::string& from_host, std::string_view to,
                         std::string to_host) const;
    // As found, of a host the walk went to or was refused.
    std::optional<AddressSpace> found_space(const std::string& host) const;
    void found(const std::string& host, AddressSpace space);

    std::optional<Pending> m_pending;
    // Newest first: the host of the page shown and of the loads on their way
    // to it. Hosts, not addresses, which may be megabytes long.
    std::deque<Found> m_found;
    // The host the latest navigation that went ahead was going to: where the
    // redirect that WebKit asks about next comes from.
    std::string m_last_hop;
    std::string m_refused_redirect;
};

} // namespace wendaro
