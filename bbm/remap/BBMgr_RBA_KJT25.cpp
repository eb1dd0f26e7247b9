#include "BBMgr_RBA_KJT25.h"

#include <cstdio>
#include <cstring>

#include "BBSchemeRegistry.h"
#include "BrcmBch4.h"
#include "PageBytes.h"
#include "ReserveArea.h"
#include "SchemeHostMem.h"
#include "ose.h"

static const char* const kSrc = "bbm\\BBMgr_RBA_KJT25";

BB_SCHEME_REGISTER_UNIT(BBMgrRBAKJT25, BBMgr_RBA_KJT25, 122, 0x113, "RBAKJT25")

BBMgrRBAKJT25::~BBMgrRBAKJT25()
{
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        SchemeHostFree(m_flashapi_p, m_dwBlockMap[i]);
        SchemeHostFree(m_flashapi_p, m_bmp_page[i]);
    }
    dbgprintf("BBMgrRBAKJT25: dtor\n");
}

void BBMgrRBAKJT25::Initialize()
{
    FlashProgAPI* api = m_flashapi_p;
    // Below 1985 device blocks there is no reserve and logical block 1983
    // (on block 1984) is off the device: no count that wrapped.
    m_usRBABlkAmount = m_dev_blocks > kRbaStart ? m_dev_blocks - kRbaStart : 0;
    char line[96];
    std::snprintf(line, sizeof line, "Device Total Blocks=%lu, Reserved Area Blocks = %lu",
                  static_cast<unsigned long>(m_dev_blocks), static_cast<unsigned long>(m_usRBABlkAmount));
    api->EvtLogPost(line);
    std::snprintf(line, sizeof line, "User Block Start=%lu", static_cast<unsigned long>(kUserStart));
    api->EvtLogPost(line);

    if (m_img_blocks > m_dev_blocks) api->ExceptionThrow(553, __LINE__, kSrc, "Image blks exceed device blks");
    if (kUserStart >= m_dev_blocks) api->ExceptionThrow(553, __LINE__, kSrc, "UBA area exceeds device size.");
    if (m_usRBABlkAmount == 0) api->ExceptionThrow(553, __LINE__, kSrc, "RBA area exceeds device size.");
    // The map page is laid out for a 2048-byte main area and four spare chunks.
    const std::uint32_t main = m_dev_word_size * m_mainarea_words;
    if (main != kMainBytes || m_page_sz_bytes < main + codes::BrcmBch4Chunks(main) * codes::kBrcmChunkBytes)
        api->ExceptionThrow(553, __LINE__, kSrc, "Page layout not supported: 2048 main bytes and 64 spare bytes needed.");

    if (m_usRBABlkAmount < m_blk_bad_max) m_blk_bad_max = m_usRBABlkAmount;
    BadBlockMgr::Initialize();
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if (!m_dwBlockMap[i])
            m_dwBlockMap[i] = SchemeHostAllocFilled<std::uint32_t>(api, sizeof(std::uint32_t) * m_dev_blocks, 0xFF,
                                                                   kSrc, __LINE__);
        if (!m_bmp_page[i]) m_bmp_page[i] = SchemeHostAllocFilled<std::uint8_t>(api, m_page_sz_bytes, 0x00, kSrc, __LINE__);
    }
    dbgprintf("%d devices set enabled for BBT program", api->BlockSelectSet(1, kBmpLogical, 1));
    api->BlockSelectCommit();
    SwitchOutOfProgramming(api, kRbaStart, m_dev_blocks);
}

bool BBMgrRBAKJT25::BadBlocksReadNotify()
{
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    const bool noneLeft = MapBlocks();
    BMPBufferGenerate();
    return noneLeft;
}

bool BBMgrRBAKJT25::MapBlocks()
{
    dbgprintf("MapBlocks()\n");
    bool noneLeft = false;
    const unsigned active = ActiveLaneMask();
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        BB_LIST_ENTRY* list = m_bad_blk_list[lane];
        const std::uint32_t listed = ListedInList(lane);
        const bool inJob = (active >> lane & 1u) != 0;
        const int socket = static_cast<int>(SocketNumChange(static_cast<unsigned long>(lane) + 1));
        char text[100];
        std::uint32_t unused = 0;
        if (inJob && ListedReplacement(list, listed, 0, &unused)) {
            std::snprintf(text, sizeof text, "0 block is bad block on DUT%d \n", socket);
            noneLeft |= ReportLane(lane, text);
        }
        // Replacements from the top down, passing over bad reserve blocks;
        // none left over from an earlier device set.
        for (std::uint32_t e = 0; e < listed; ++e) list[e].repl_blk = 0;
        std::int64_t candidate = static_cast<std::int64_t>(m_dev_blocks) - 1;
        std::uint32_t count = 0;
        bool exhausted = false;
        for (std::uint32_t e = 0; e < listed; ++e) {
            if (list[e].bad_blk >= kRbaStart) continue;
            ++count;
            while (candidate >= kRbaStart && ListedReplacement(list, listed, static_cast<std::uint64_t>(candidate), &unused)) {
                ++count;
                --candidate;
            }
            if (candidate < kRbaStart) {
                exhausted = true;
                break;
            }
            list[e].repl_blk = static_cast<std::uint32_t>(candidate--);
        }
        m_dwBadBlkCnt[lane] = count;
        m_dwReDirectBlkIdx[lane] = static_cast<std::uint32_t>(candidate < 0 ? 0 : candidate);
        // A bad user block left without a replacement would take its data
        // onto itself.
        if (inJob && exhausted) {
            std::snprintf(text, sizeof text, "Reserved block area exhausted on DUT%d \n", socket);
            noneLeft |= ReportLane(lane, text);
        }
        // The last logical block lies on the reserve's first block: it must
        // be good and not handed out as a replacement.
        const bool lastBad = ListedReplacement(list, listed, kRbaStart, &unused);
        if (inJob && !exhausted && (lastBad || candidate < kRbaStart)) {
            std::snprintf(text, sizeof text, "Block %d for logical block %d unusable on DUT%d \n",
                          static_cast<int>(kRbaStart), static_cast<int>(kLastLogical), socket);
            noneLeft |= ReportLane(lane, text);
        }
        std::uint32_t* map = m_dwBlockMap[lane];
        if (!map) continue;
        for (std::uint32_t b = 0; b < m_dev_blocks; ++b) {
            std::uint32_t phys = b + 1;
            std::uint32_t repl = 0;
            if (phys < kRbaStart && ListedReplacement(list, listed, phys, &repl) && repl != 0) phys = repl;
            map[b] = phys;
        }
        map[kBmpLogical] = kBmpPhysical;
    }
    return noneLeft;
}

void BBMgrRBAKJT25::BMPBufferGenerate()
{
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        std::uint8_t* page = m_bmp_page[lane];
        if (!page) continue;
        std::memset(page, 0x00, m_page_sz_bytes);
        PutLe32(page + kSigOffset, kSignature);
        PutLe32(page + kCountOffset, m_dwBadBlkCnt[lane]);
        PutLe32(page + kNextOffset, m_dwReDirectBlkIdx[lane]);
        const BB_LIST_ENTRY* list = m_bad_blk_list[lane];
        std::uint8_t* entry = page + kEntriesOffset;
        for (std::uint32_t e = 0; e < ListedInList(lane); ++e) {
            if (list[e].bad_blk >= kRbaStart) continue;
            // The bad-block maximum (at most the reserve) keeps the entries in the main area.
            if (entry + kEntryBytes > page + kMainBytes) break;
            PutLe32(entry, list[e].bad_blk);
            PutLe32(entry + 4, list[e].repl_blk);
            entry += kEntryBytes;
        }
        std::uint8_t* spare = page + kMainBytes;
        std::memset(spare, 0xFF, m_page_sz_bytes - kMainBytes);
        codes::BrcmBch4FillSpare(page, kMainBytes, spare);
    }
}

void BBMgrRBAKJT25::BlockNumTranslate(unsigned long logical, unsigned long* physical)
{
    for (int i = 0; i < MAX_SOCKET_NUM; ++i)
        physical[i] = m_dwBlockMap[i] && logical < m_dev_blocks ? m_dwBlockMap[i][logical] : 0xFFFFFFFFul;
}

std::uint32_t BBMgrRBAKJT25::NumBlocksProgGet() { return kLastLogical + 1; }
std::uint32_t BBMgrRBAKJT25::NumBlocksReadGet() { return NumBlocksProgGet(); }

int BBMgrRBAKJT25::PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                               ImagePageInfo& window)
{
    if (block != kBmpLogical) return BadBlockMgr::PageDataGet(block, page, mode, data, window);
    // The map block needs no image bytes: page 0 is each lane's map page.
    mode = DATA_MODE_PER_SOCKET;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) data[i] = page == 0 ? m_bmp_page[i] : nullptr;
    return 0;
}
