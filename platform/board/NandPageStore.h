// Page contents shared among the NAND device models of one board. A gang
// job programs the same page into every socket; the models keep one buffer
// for each distinct contents of a page address and hand out shared
// references to it. A device never changes a buffer another device holds: it
// interns the changed contents instead (copy on write).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace sim {

class NandPageStore {
public:
    // One page's bytes as the device stores them (a 16-bit word low byte
    // first). Shared: change it only while use_count() is 1.
    using Buffer = std::vector<std::uint8_t>;
    using Page = std::shared_ptr<Buffer>;

    NandPageStore();

    // The buffer holding these n bytes under key (a page address): one that
    // another device already holds with the same contents, or a new one.
    Page Intern(std::uint64_t key, const std::uint8_t* bytes, std::size_t n);

    // Distinct buffers alive and their bytes: a page shared by four devices
    // counts once.
    std::size_t PagesHeld() const;
    std::uint64_t BytesHeld() const;

private:
    // Outlives the store while buffers do: their deleters unlist themselves.
    struct Entry {
        const Buffer* buffer;        // to unlist it by
        std::weak_ptr<Buffer> ref;   // to share it (the index owns nothing)
    };
    struct Index {
        std::unordered_map<std::uint64_t, std::vector<Entry>> byKey;
        std::size_t pages = 0;
        std::uint64_t bytes = 0;
    };
    std::shared_ptr<Index> m_index;
};

}  // namespace sim
