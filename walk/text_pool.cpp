#include "walk/text_pool.h"

#include <mutex>
#include <unordered_map>

namespace wendaro {

// Each text's key is a view of the text itself, so a text leaves the map
// before it is freed. A text may be let go on any thread.
struct TextPool::Texts {
    std::mutex mutex;
    std::unordered_map<std::string_view, std::weak_ptr<const std::string>> held;
};

// Outlives the pool where a holder does: a text let go then is only freed.
struct TextPool::Release {
    std::weak_ptr<TextPool::Texts> pool;

    void operator()(const std::string* text) const
    {
        if (const auto texts = pool.lock()) {
            const std::lock_guard lock(texts->mutex);
            // Another share of an equal text may have taken the place meanwhile.
            const auto found = texts->held.find(*text);
            if (found != texts->held.end() && found->first.data() == text->data()) texts->held.erase(found);
        }
        delete text;
    }
};

TextPool::TextPool() : m_texts(std::make_shared<Texts>()) {}

SharedText TextPool::share(std::string_view text)
{
    const std::lock_guard lock(m_texts->mutex);
    const auto found = m_texts->held.find(text);
    if (found != m_texts->held.end()) {
        if (SharedText held = found->second.lock()) return held;
        // Let go, and waiting to leave: the new text takes its place.
        m_texts->held.erase(found);
    }
    const SharedText made(new const std::string(text), Release{m_texts});
    m_texts->held.emplace(*made, made);
    return made;
}

std::size_t TextPool::size() const
{
    const std::lock_guard lock(m_texts->mutex);
    return m_texts->held.size();
}

} // namespace wendaro
