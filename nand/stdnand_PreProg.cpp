// Blocks the scheme wants programmed before the image (once per power-up,
// at the first Program), and the host selection they are switched out of
// until the next power-up.
#include <cstring>

#include "LM_Phapi.h"
#include "ose.h"
#include "stdnand.h"

static const char* const kSrc = "nand\\stdnand_PreProg";

namespace {

constexpr unsigned long kNoBlock = 0xFFFFFFFFul;

// The scheme names the physical block of every lane in the job; a lane it
// leaves unnamed (or beyond the device) gets nothing.
bool PhysicalBlocksGiven(const StdNand& e, const unsigned long* phys)
{
    const unsigned active = theLM_Phapi.ActiveDUTMaskGet();
    for (int i = 0; i < StdNand::MAX_SOCKET_NUM; ++i)
        if ((active & (1u << i)) && phys[i] >= e.m_DevBlocks) return false;
    return true;
}

// One block of page data from the host, returned however the walk ends.
struct HostBuffer {
    HostBuffer(FlashProgAPI* host, unsigned long bytes) : h(host)
    {
        p = static_cast<unsigned char*>(h->MemAlloc(bytes));
        if (!p) ExcErrorMsg(553, __LINE__, kSrc, "No Enough Memory!");
    }
    ~HostBuffer() { Release(); }
    HostBuffer(const HostBuffer&) = delete;
    HostBuffer& operator=(const HostBuffer&) = delete;
    void Release()
    {
        if (p) h->MemFree(p);
        p = nullptr;
    }
    FlashProgAPI* h;
    unsigned char* p = nullptr;
};

}  // namespace

bool StdNand::SectorSpanGet(unsigned long sector, std::uint64_t& start, std::uint64_t& words)
{
    // The sector table names the first and the last sector; the sectors in
    // between have the first one's size, and any sector after the last
    // (such as one-time-programmable pages) the last one's.
    const DEVSECTORS* t = GetDevSectors();
    if (t) {
        const std::uint64_t firstSize = static_cast<std::uint64_t>(t->dwFirstSectorEnd) - t->dwFirstSectorStart + 1;
        const std::uint64_t lastSize = static_cast<std::uint64_t>(t->dwLastSectorEnd) - t->dwLastSectorStart + 1;
        const std::uint32_t n = GetNumSectors();
        const unsigned long last = n ? n - 1 : 0;
        if (t->dwFirstSectorEnd < t->dwFirstSectorStart || t->dwLastSectorEnd < t->dwLastSectorStart) return false;
        if (sector < last || n < 2) {
            start = t->dwFirstSectorStart + sector * firstSize;
            words = firstSize;
        } else {
            start = t->dwLastSectorStart + (sector - last) * lastSize;
            words = lastSize;
        }
        return true;
    }
    // Without a table every sector is one block with its spare area.
    const std::uint64_t blockWords = static_cast<std::uint64_t>(m_PagesPerBlk) * m_PageWords;
    start = sector * blockWords;
    words = blockWords;
    return true;
}

int StdNand::PreProgVeriBlocks()
{
    const int count = m_bb_mgr_p->GetNumBlocksPreProg();
    if (count <= 0 || !m_pPreProgFlags) return 0;
    dbgprintf("STDNAND::PreProgVeriBlocks()\n");
    SwitchToDie(0, nullptr);

    const unsigned long blockBytes = m_PagesPerBlk * m_PageBytes;
    HostBuffer block(Host(), blockBytes);
    unsigned char* buf = block.p;
    ImagePageInfo w{};
    w.num_blocks = 1;
    w.img_kind = IMG_KIND_ENGINE;
    w.seek_pos = SEEK_POS_NONE;

    int result = 0;
    bool selectionChanged = false;
    const unsigned long dies = DieCount();
    m_bProgInFlight = false;
    for (int i = 0; i < count && result == 0; ++i) {
        unsigned long phys[MAX_SOCKET_NUM] = {kNoBlock, kNoBlock, kNoBlock, kNoBlock};
        unsigned long b = m_bb_mgr_p->GetPreProgBlock(static_cast<unsigned long>(i), phys);
        if (!PhysicalBlocksGiven(*this, phys)) {
            dbgprintf("STDNAND::PreProgVeriBlocks() entry %d names no physical block, skipped\n", i);
            continue;
        }
        w.beg_data_p = buf;
        if (b < m_ImgBlocks) {
            if (!Host()->BlockSelectGet(1, b)) continue;
            std::uint64_t start = 0;
            std::uint64_t words = 0;
            SectorSpanGet(b, start, words);
            std::uint64_t offset;
            if (m_DataWidth % 8 != 0) {
                dbgprintf("STDNAND::PreProgVeriBlocks() (m_DataWidth %% 0x08) != 0x00, maybe cause problem\n");
                offset = (start / 8) * m_DataWidth;
            } else {
                offset = start * (m_DataWidth / 8);
            }
            if (Host()->ImageDataGet(offset, &w.beg_data_p, blockBytes) < blockBytes)
                ExcErrorMsg(552, __LINE__, kSrc, "ImageBufGet Failed");
            Host()->BlockSelectSet(1, b, 0);
            selectionChanged = true;
            m_pPreProgFlags[i] = 1;
            m_PreProgSwitchedOut.push_back(b);
        } else {
            std::memset(buf, 0xFF, blockBytes);
            b = m_DevBlocks - 1;
        }
        if (Host()->SystemEventCheck() != 0) {
            result = 1;
            break;
        }
        const std::uint64_t off = static_cast<std::uint64_t>(b) * blockBytes;
        w.last_data_p = reinterpret_cast<std::uintptr_t>(w.beg_data_p) + blockBytes - 1;
        w.img_offset_lo = static_cast<std::uint32_t>(off);
        w.img_offset_hi = static_cast<std::uint32_t>(off >> 32);
        w.first_block = static_cast<std::uint32_t>(b);

        // A block number outside the scheme's range keeps the scheme's
        // physical blocks as they are.
        unsigned long dieBlocks[MAX_SOCKET_NUM];
        unsigned long dieIndex[MAX_SOCKET_NUM];
        BlockNumTranslate(kNoBlock, phys, dieBlocks, dieIndex);
        for (unsigned long d = 0; d < dies && result == 0; ++d) {
            if (!CheckDieExist(d, dieIndex) || !SwitchToDie(d, dieIndex)) continue;
            if (ProgramBlock_Std(w, b, dieBlocks) != 0 || ProgStatusCheck() != 0) {
                result = 6;
                break;
            }
            if (VerifyBlock_Std(w, b, dieBlocks) != 0) result = 11;
        }
    }
    block.Release();
    // The normal walks must see the blocks switched out.
    if (selectionChanged) Host()->BlockSelectCommit();
    if (result != 0) return result;
    result = ProgStatusCheck();
    if (result != 0) return result;
    SwitchToDie(0, nullptr);
    if (ResetDevice() != 0) return 6;
    CELow();
    return 0;
}

void StdNand::PreProgVeriBlocksFlagRestore()
{
    if (m_bb_mgr_p && m_pPreProgFlags) {
        const int count = m_bb_mgr_p->GetNumBlocksPreProg();
        for (int i = 0; i < count; ++i) m_pPreProgFlags[i] = 0;
    }
    if (m_PreProgSwitchedOut.empty()) return;
    for (unsigned long b : m_PreProgSwitchedOut) Host()->BlockSelectSet(1, b, 1);
    m_PreProgSwitchedOut.clear();
    Host()->BlockSelectCommit();
}
