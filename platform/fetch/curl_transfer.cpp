#include "platform/fetch/curl_transfer.h"

#include "platform/fetch/connection_reach.h"
#include "platform/fetch/text_decoding.h"
#include "platform/text/readable_text.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>

namespace wendaro {
namespace {

// libcurl wants its global set-up once per process before the first handle;
// a function-local static makes that once and thread-safe.
void init_curl_once()
{
    static const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (code != CURLE_OK)
        throw TransferError(std::string("transfer: libcurl does not start: ") + curl_easy_strerror(code));
}

template <typename Value> void set_option(CURL* easy, CURLoption option, Value value)
{
    const CURLcode code = curl_easy_setopt(easy, option, value);
    if (code != CURLE_OK)
        throw TransferError(std::string("transfer: libcurl refuses a setting: ") + curl_easy_strerror(code));
}

// libcurl sends no request of 1 MiB or more; an address that long cannot be
// asked for, and each of libcurl's copies of it on the way to saying so
// holds megabytes.
constexpr std::size_t address_limit = std::size_t{1} << 20;

// What one fetch has received so far.
struct Download {
    CURL* easy = nullptr;
    std::string body;
    std::size_t limit = 0;
    bool over_limit = false;
};

// Room for the whole announced body at once: growing a large page step by
// step costs more in fresh memory than the fetch itself.
void reserve_announced_length(Download& download)
{
    curl_off_t length = -1;
    curl_easy_getinfo(download.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (length > 0 && static_cast<std::size_t>(length) <= download.limit)
        download.body.reserve(static_cast<std::size_t>(length));
}

// Counts the decoded bytes, so that a small compressed answer cannot grow
// past the limit; returning less than given makes libcurl stop the fetch.
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* target)
{
    auto& download = *static_cast<Download*>(target);
    const std::size_t length = size * count;
    if (length > download.limit - download.body.size()) {
        download.over_limit = true;
        return 0;
    }
    if (download.body.empty()) reserve_announced_length(download);
    download.body.append(data, length);
    return length;
}

long milliseconds(std::chrono::milliseconds duration)
{
    return static_cast<long>(duration.count());
}

// What a browser's navigation asks for.
constexpr std::string_view page_accept = "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";

using HeaderList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

void append_header(HeaderList& headers, std::string_view name, const std::string& value)
{
    if (value.empty()) return;
    curl_slist* const longer = curl_slist_append(headers.get(), (std::string(name) + ": " + value).c_str());
    if (longer == nullptr) throw TransferError("transfer: no room for the request's headers");
    static_cast<void>(headers.release());
    headers.reset(longer);
}

bool holds_control_character(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

// As a browser joins them. A cookie with a control character is left out:
// a line break would end the header and start one of the page's choosing.
std::string cookie_header(const std::vector<Cookie>& cookies)
{
    std::string header;
    for (const Cookie& cookie : cookies) {
        if (holds_control_character(cookie.name) || holds_control_character(cookie.value)) continue;
        if (!header.empty()) header += "; ";
        // A cookie without a name is its value alone.
        if (!cookie.name.empty()) header += cookie.name + "=";
        header += cookie.value;
    }
    return header;
}

// Every header the transfer sets itself, so that it asks as the browser
// asked. libcurl sends a Cookie header given here to the host, port and
// scheme first asked alone: a redirect elsewhere carries none of them.
HeaderList request_headers(const BrowserRequest& request)
{
    HeaderList headers(nullptr, &curl_slist_free_all);
    append_header(headers, "User-Agent", request.user_agent);
    append_header(headers, "Accept", std::string(page_accept));
    append_header(headers, "Accept-Language", request.accept_language);
    append_header(headers, "Cookie", cookie_header(request.cookies));
    return headers;
}

} // namespace

struct CurlTransfer::Handle {
    CURL* easy = nullptr;
    std::array<char, CURL_ERROR_SIZE> error{};
    ConnectionReach reach;

    Handle(std::shared_ptr<const AddressSpaces> spaces, std::shared_ptr<const Resolver> resolver)
        : easy(curl_easy_init()), reach(std::move(spaces), std::move(resolver), environment_proxy_hosts())
    {
        if (easy == nullptr) throw TransferError("transfer: libcurl cannot make a handle");
    }
    ~Handle() { curl_easy_cleanup(easy); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
};

CurlTransfer::CurlTransfer(TransferSettings settings, std::shared_ptr<const AddressSpaces> spaces,
                           std::shared_ptr<const Resolver> resolver)
    : m_settings(settings)
{
    init_curl_once();
    m_handle = std::make_unique<Handle>(std::move(spaces), std::move(resolver));
    CURL* easy = m_handle->easy;
    set_option(easy, CURLOPT_ERRORBUFFER, m_handle->error.data());
    set_option(easy, CURLOPT_WRITEFUNCTION, &on_body);
    // Time-outs must not raise signals in a program with more than one thread.
    set_option(easy, CURLOPT_NOSIGNAL, 1L);
    set_option(easy, CURLOPT_TIMEOUT_MS, milliseconds(m_settings.request_timeout));
    set_option(easy, CURLOPT_CONNECTTIMEOUT_MS, milliseconds(m_settings.connect_timeout));
    // Pages come from anywhere: web protocols only, on every hop, and only
    // servers whose certificates check out.
    set_option(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    set_option(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    set_option(easy, CURLOPT_FOLLOWLOCATION, 1L);
    set_option(easy, CURLOPT_MAXREDIRS, m_settings.redirect_limit);
    set_option(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    set_option(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    m_handle->reach.watch(easy);
    // Every encoding this libcurl can decode; the body limit counts decoded bytes.
    set_option(easy, CURLOPT_ACCEPT_ENCODING, "");
}

CurlTransfer::~CurlTransfer() = default;

std::string CurlTransfer::OpenURL(std::string_view address)
{
    return OpenURL(address, BrowserRequest{});
}

std::string CurlTransfer::OpenURL(std::string_view address, const BrowserRequest& request)
{
    if (address.size() >= address_limit)
        throw TransferError("transfer: cannot fetch " + std::string(readable_part(address)) + "...: its address of " +
                            std::to_string(address.size()) + " bytes is longer than a request can be");
    const std::string url(address);
    const HeaderList headers = request_headers(request);
    Download download{.easy = m_handle->easy, .body = {}, .limit = m_settings.body_limit};
    m_handle->error.fill('\0');
    set_option(m_handle->easy, CURLOPT_WRITEDATA, static_cast<void*>(&download));
    set_option(m_handle->easy, CURLOPT_URL, url.c_str());
    set_option(m_handle->easy, CURLOPT_HTTPHEADER, headers.get());
    m_handle->reach.begin(m_page_space);
    const CURLcode code = curl_easy_perform(m_handle->easy);
    // The list goes with this fetch.
    set_option(m_handle->easy, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
    if (m_handle->reach.refused())
        throw TransferError("transfer: " + url + " leads deeper into the user's own network than the page it is for");
    if (download.over_limit)
        throw TransferError("transfer: the body of " + url + " is larger than " +
                            std::to_string(m_settings.body_limit) + " bytes");
    if (code != CURLE_OK) throw TransferError(failure_message(code, url));
    return body_text(url, std::move(download.body));
}

std::string CurlTransfer::failure_message(int code, std::string_view address) const
{
    std::string message = "transfer: cannot fetch ";
    message.append(address).append(": ").append(curl_easy_strerror(static_cast<CURLcode>(code)));
    if (m_handle->error[0] != '\0') message += std::string(" (") + m_handle->error.data() + ")";
    return message;
}

// An error status that comes with a page is still a page, as a browser shows it.
std::string CurlTransfer::body_text(std::string_view address, std::string body) const
{
    long status = 0;
    curl_easy_getinfo(m_handle->easy, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 400 && body.empty())
        throw TransferError("transfer: " + std::string(address) + " answers HTTP " + std::to_string(status) +
                            " without a body");
    const char* content_type = nullptr;
    curl_easy_getinfo(m_handle->easy, CURLINFO_CONTENT_TYPE, &content_type);
    return decode_body(std::move(body), content_type == nullptr ? "" : content_type);
}

} // namespace wendaro
