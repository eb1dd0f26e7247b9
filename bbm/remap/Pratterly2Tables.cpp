// The work area of the Pratterly2 layouts: the image's table blocks, each
// socket's copies of them, and the table addresses moved in those copies
// to where the socket's blocks really lie, with their codes.
#include <algorithm>
#include <cstring>
#include <span>

#include "PageBytes.h"
#include "Pratterly2Parity.h"
#include "Pratterly2SchemeBase.h"

using namespace pratterly2;

namespace {

constexpr std::uint32_t kNoAddress = 0xFFFFFFFFu;
constexpr std::uint32_t kLanes = BadBlockMgr::MAX_SOCKET_NUM;

}  // namespace

std::uint8_t* Pratterly2SchemeBase::Slot(std::uint32_t slot) const
{
    return m_work_area + slot * ImageBlockBytes();
}

std::uint8_t* Pratterly2SchemeBase::CopyOf(int lane, std::uint32_t block) const
{
    for (std::size_t t = 0; t < m_layout.fixedTables.size(); ++t) {
        const FixedTable& f = m_layout.fixedTables[t];
        const std::uint32_t group = m_layout.fixedSlot + kFixedSlots * static_cast<std::uint32_t>(t);
        const std::uint32_t which = block == f.table ? 0 : block == f.codes ? 1 : 2;
        if (which == 2) continue;
        return Slot(lane < 0 ? group + which : group + 2 + 2 * lane + which);
    }
    const std::uint32_t r0 = LanguageStart();
    if (block < r0) return nullptr;
    const std::uint32_t k = (block - r0) / kLanguageBlocks;
    if (k >= m_languages) return nullptr;
    const std::uint32_t c = block - r0 - kLanguageBlocks * k;
    const std::uint32_t group = m_layout.languageSlot + kRegionSlots * k;
    for (std::uint32_t j = 0; j < kRegionCopied.size(); ++j)
        if (kRegionCopied[j] == c)
            return Slot(lane < 0 ? group + j : group + static_cast<std::uint32_t>(kRegionCopied.size()) * (lane + 1) + j);
    return nullptr;
}

std::uint32_t Pratterly2SchemeBase::CopiedBlocks(std::uint32_t* blocks) const
{
    std::uint32_t n = 0;
    const std::uint32_t r0 = LanguageStart();
    for (std::uint32_t k = 0; k < m_languages; ++k)
        for (std::uint32_t c : kRegionCopied) blocks[n++] = r0 + kLanguageBlocks * k + c;
    for (const FixedTable& f : m_layout.fixedTables) {
        blocks[n++] = f.table;
        blocks[n++] = f.codes;
    }
    return n;
}

void Pratterly2SchemeBase::ReadTables()
{
    const std::uint64_t bytes = ImageBlockBytes();
    std::uint32_t blocks[kMaxCopied];
    const std::uint32_t n = CopiedBlocks(blocks);
    for (std::uint32_t i = 0; i < n; ++i) {
        unsigned char* to = CopyOf(-1, blocks[i]);
        // A table block past the image would be programmed from stale bytes.
        if (m_flashapi_p->ImageDataGet(blocks[i] * bytes, &to, static_cast<unsigned long>(bytes)) != bytes)
            m_flashapi_p->ExceptionThrow(553, __LINE__, m_layout.src, "Image too small for the Pratterly2 tables");
    }
}

void Pratterly2SchemeBase::RefreshCopies()
{
    const auto bytes = static_cast<std::size_t>(ImageBlockBytes());
    std::uint32_t blocks[kMaxCopied];
    const std::uint32_t n = CopiedBlocks(blocks);
    for (std::uint32_t i = 0; i < n; ++i)
        for (std::uint32_t lane = 0; lane < kLanes; ++lane)
            std::memcpy(CopyOf(static_cast<int>(lane), blocks[i]), CopyOf(-1, blocks[i]), bytes);
}

void Pratterly2SchemeBase::PutMoved(std::uint8_t* table, std::uint8_t* codes, std::uint64_t pos, std::uint32_t v) const
{
    PutBe32(table + pos, v);
    codes::Pratterly2ParityBytes(std::span<const std::uint8_t>(table + pos, 4), codes + pos);
}

void Pratterly2SchemeBase::MoveTable(std::uint32_t tableBlock, std::uint32_t codeBlock, const unsigned long* fixedTarget)
{
    const std::uint64_t bytes = ImageBlockBytes();
    const std::uint64_t blockBytes = std::uint64_t{m_pages_per_blk} * m_mainarea_sz_bytes;
    const std::uint8_t* image = CopyOf(-1, tableBlock);
    for (std::uint64_t pos = 0; pos + 4 <= bytes; pos += 4) {
        const std::uint32_t u = GetBe32(image + pos);
        // Words that name no block of this device stay as they are.
        if (u == kNoAddress || u / blockBytes >= m_dev_blocks) continue;
        const auto b = static_cast<unsigned long>(u / blockBytes);
        unsigned long p[kLanes];
        if (fixedTarget)
            std::copy(fixedTarget, fixedTarget + kLanes, p);
        else
            BlockNumTranslate(b, p);
        for (std::uint32_t lane = 0; lane < kLanes; ++lane) {
            if (p[lane] == b) continue;   // the image's word and code hold
            const int l = static_cast<int>(lane);
            PutMoved(CopyOf(l, tableBlock), CopyOf(l, codeBlock), pos,
                     static_cast<std::uint32_t>(p[lane] * blockBytes + u % blockBytes));
        }
    }
}

void Pratterly2SchemeBase::MoveTables()
{
    // A language region's tables follow the blocks their words name.
    const std::uint32_t r0 = LanguageStart();
    for (std::uint32_t k = 0; k < m_languages; ++k)
        for (std::uint32_t j : kRegionTables) {
            const std::uint32_t r = r0 + kLanguageBlocks * k;
            MoveTable(r + kRegionCopied[j], r + kRegionCopied[kRegionCodeOf[j]], nullptr);
        }
    // A fixed table's words all move into one block.
    for (const FixedTable& f : m_layout.fixedTables) {
        unsigned long target[kLanes];
        BlockNumTranslate(f.target, target);
        MoveTable(f.table, f.codes, target);
    }
}
