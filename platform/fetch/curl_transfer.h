// The transfer adapter: one synchronous fetch of a page's body as text.
#pragma once

#include "platform/system/system_resolver.h"
#include "walk/address_space.h"
#include "walk/browser_request.h"
#include "walk/platform.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace wendaro {

class TransferError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The window's defaults for `Inet1` plus the limits we keep on untrusted pages.
struct TransferSettings {
    std::chrono::milliseconds request_timeout = request_time_out;
    std::chrono::milliseconds connect_timeout = std::chrono::seconds(15);
    std::size_t body_limit = std::size_t{32} << 20;
    long redirect_limit = 10;
};

// libcurl's easy interface over one handle kept for the life of the control,
// so that a fetch can reuse the connection of the one before.
class CurlTransfer final : public BrowserlikeTransfer {
public:
    // resolver finds the proxies that the environment names, where libcurl
    // connects instead of to the page.
    explicit CurlTransfer(TransferSettings settings = {},
                          std::shared_ptr<const AddressSpaces> spaces = std::make_shared<AddressSpaces>(),
                          std::shared_ptr<const Resolver> resolver = std::make_shared<SystemResolver>());
    ~CurlTransfer() override;

    // The space of the page that the fetches from now on are for: none
    // connects deeper into the user's own network, on any hop. None: the
    // first address a fetch connects to sets it.
    void fetch_within(std::optional<AddressSpace> page) { m_page_space = page; }
    // Asks as no browser does: without a user agent, languages or cookies.
    std::string OpenURL(std::string_view address) override;
    // Asks as the browser asks: with its user agent, its languages and the
    // cookies it would send.
    std::string OpenURL(std::string_view address, const BrowserRequest& request) override;

private:
    std::string failure_message(int code, std::string_view address) const;
    std::string body_text(std::string_view address, std::string body) const;

    struct Handle;
    TransferSettings m_settings;
    std::optional<AddressSpace> m_page_space;
    std::unique_ptr<Handle> m_handle;
};

} // namespace wendaro
