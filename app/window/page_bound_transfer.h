// The step's fetch of the page the browser shows reaches no deeper into the
// user's own network than the browser found the page to lie.
#pragma once

#include "platform/fetch/curl_transfer.h"
#include "platform/webkit/webkit_browser.h"
#include "walk/platform.h"

#include <string>
#include <string_view>

namespace wendaro {

class PageBoundTransfer final : public Transfer {
public:
    // transfer is the one that fetching ends up in, through fetching.
    PageBoundTransfer(CurlTransfer& transfer, Transfer& fetching, const WebKitBrowser& browser)
        : m_transfer(transfer), m_fetching(fetching), m_browser(browser)
    {
    }

    std::string OpenURL(std::string_view address) override
    {
        m_transfer.fetch_within(m_browser.space_of_page(address));
        return m_fetching.OpenURL(address);
    }

private:
    CurlTransfer& m_transfer;
    Transfer& m_fetching;
    const WebKitBrowser& m_browser;
};

} // namespace wendaro
