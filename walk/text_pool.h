// Texts kept once however many holders keep them. The lists keep every
// duplicate of an address, and a walk that comes back to a page takes its
// links again at every step: a page of ten 2 MB links would otherwise cost
// 40 MB a step, without end.
#pragma once

#include "walk/shared_text.h"

#include <memory>
#include <string_view>

namespace wendaro {

class TextPool {
public:
    TextPool();

    // A share of the text equal to text: the one the pool holds while any
    // holder keeps it, else a new one.
    SharedText share(std::string_view text);
    // How many distinct texts are held.
    std::size_t size() const;

private:
    struct Texts;
    struct Release;
    std::shared_ptr<Texts> m_texts;
};

} // namespace wendaro
