/*
 * Keeps one buffer for each distinct content under a key, through a reference-counted index.
 * Intern compares the bytes with the buffers listed there and shares a match or lists a new
 * buffer, whose deleter later takes it off the list and out of the totals.
 */
#include "NandPageStore.h"

#include <algorithm>
#include <cstring>

namespace sim {

NandPageStore::NandPageStore() : m_index(std::make_shared<Index>()) {}

NandPageStore::Page NandPageStore::Intern(std::uint64_t key, const std::uint8_t* bytes, std::size_t n)
{
    std::vector<Entry>& held = m_index->byKey[key];
    for (const Entry& e : held)
        if (e.buffer->size() == n && std::memcmp(e.buffer->data(), bytes, n) == 0)
            if (Page p = e.ref.lock()) return p;
    // The deleter unlists the buffer when its last holder lets go.
    auto index = m_index;
    // The deleter finds its entry by raw pointer, because the weak reference has already expired
    // when it runs.
    Page p(new Buffer(bytes, bytes + n), [index, key](Buffer* b) {
        auto it = index->byKey.find(key);
        if (it != index->byKey.end()) {
            auto& v = it->second;
            v.erase(std::remove_if(v.begin(), v.end(), [b](const Entry& e) { return e.buffer == b; }), v.end());
            if (v.empty()) index->byKey.erase(it);
        }
        --index->pages;
        // Subtracts the size at release, so a holder may alter bytes in place but must not resize
        // the buffer.
        index->bytes -= b->size();
        delete b;
    });
    held.push_back(Entry{p.get(), p});
    ++m_index->pages;
    m_index->bytes += n;
    return p;
}

std::size_t NandPageStore::PagesHeld() const { return m_index->pages; }

std::uint64_t NandPageStore::BytesHeld() const { return m_index->bytes; }

}  // namespace sim
