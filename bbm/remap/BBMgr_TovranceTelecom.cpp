#include "BBMgr_TovranceTelecom.h"

#include <cstdio>
#include <cstring>

#include "BBSchemeRegistry.h"
#include "PageBytes.h"
#include "ReserveArea.h"
#include "SchemeHostMem.h"
#include "TovranceEcc.h"
#include "ose.h"

static const char* const kSrc = "bbm\\BBMgr_TovranceTelecom";

BB_SCHEME_REGISTER_UNIT(BBMgrTOVRANCE, BBMgr_TovranceTelecom, 105, 0xDA, "TOVRANCE")

BBMgrTOVRANCE::~BBMgrTOVRANCE()
{
    dbgprintf("BBMgrTOVRANCE: dtor\n");
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        SchemeHostFree(m_flashapi_p, m_dwBlockMap[i]);
        SchemeHostFree(m_flashapi_p, m_bmp_page[i]);
    }
}

void BBMgrTOVRANCE::Initialize()
{
    FlashProgAPI* api = m_flashapi_p;
    const std::uint32_t n = m_dev_blocks;
    m_usRBABlkAmount = 20 * (n / 1024);
    char line[96];
    std::snprintf(line, sizeof line, "Device Total Blocks=%lu, Reserved Area Blocks = %lu", static_cast<unsigned long>(n),
                  static_cast<unsigned long>(m_usRBABlkAmount));
    api->EvtLogPost(line);
    api->EvtLogPost("User Block Start=0");

    if (m_img_blocks > n) api->ExceptionThrow(553, __LINE__, kSrc, "Image blks exceed device blks");
    if (n == 0) api->ExceptionThrow(553, __LINE__, kSrc, "UBA area exceeds device size.");
    // At least one user block below the reserve and the two map blocks,
    // rather than a start block that wrapped.
    if (n < m_usRBABlkAmount + kBmpBlocks + 1) api->ExceptionThrow(553, __LINE__, kSrc, "RBA area exceeds device size.");
    m_usRBAStartNo = n - m_usRBABlkAmount - kBmpBlocks;
    dbgprintf("BMP blocks %lu, %lu\n", static_cast<unsigned long>(n - 2), static_cast<unsigned long>(n - 1));
    if (m_mainarea_sz_bytes < kEccSectorBytes || m_page_sz_bytes < m_mainarea_sz_bytes + kSpareEccOffset + 3)
        api->ExceptionThrow(552, __LINE__, kSrc, "Not defined spare area.");

    if (m_blk_bad_max > m_usRBABlkAmount) m_blk_bad_max = m_usRBABlkAmount;
    BadBlockMgr::Initialize();
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if (!m_dwBlockMap[i])
            m_dwBlockMap[i] = SchemeHostAllocFilled<std::uint32_t>(api, sizeof(std::uint32_t) * n, 0xFF, kSrc, __LINE__);
        if (!m_bmp_page[i]) m_bmp_page[i] = SchemeHostAllocFilled<std::uint8_t>(api, m_page_sz_bytes, 0xFF, kSrc, __LINE__);
    }
    api->BlockSelectSet(1, n - 2, 1);
    api->BlockSelectSet(1, n - 1, 1);
    api->BlockSelectCommit();
    SwitchOutOfProgramming(api, m_usRBAStartNo, n - kBmpBlocks);
}

bool BBMgrTOVRANCE::FailLane(int lane, const char* fmt, unsigned long first)
{
    char text[100];
    std::snprintf(text, sizeof text, fmt, first, static_cast<int>(SocketNumChange(static_cast<unsigned long>(lane) + 1)));
    return ReportLane(lane, text);
}

bool BBMgrTOVRANCE::BadBlocksReadNotify()
{
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    const bool noneLeft = MapBlocks();
    BMPBufferGenerate();
    return noneLeft;
}

bool BBMgrTOVRANCE::MapBlocks()
{
    bool noneLeft = false;
    const std::uint32_t n = m_dev_blocks;
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        BB_LIST_ENTRY* list = m_bad_blk_list[lane];
        const std::uint32_t listed = ListedInList(lane);
        // A lane is reported once: each check asks whether it is still in.
        auto inJob = [&] { return (ActiveLaneMask() >> lane & 1u) != 0; };
        for (std::uint32_t e = 0; e < listed; ++e) list[e].repl_blk = 0;
        if (inJob() && listed > m_blk_bad_max)
            noneLeft |= FailLane(lane, "Not enough blocks for reserved %lu on DUT%d \n", listed);
        // Replacements from the reserve's top down, passing over its bad blocks.
        std::int64_t cand = static_cast<std::int64_t>(n) - 3;
        std::uint32_t consumed = 0;
        std::uint32_t unused = 0;
        for (std::uint32_t e = 0; e < listed && list[e].bad_blk < m_usRBAStartNo; ++e) {
            while (cand >= m_usRBAStartNo && ListedReplacement(list, listed, static_cast<std::uint64_t>(cand), &unused)) {
                ++consumed;
                --cand;
            }
            // A bad user block left without a replacement would take its data.
            if (cand < m_usRBAStartNo) {
                if (inJob()) noneLeft |= FailLane(lane, "Not enough blocks for reserved %lu on DUT%d \n", listed);
                break;
            }
            list[e].repl_blk = static_cast<std::uint32_t>(cand--);
            ++consumed;
        }
        m_consumed[lane] = consumed;
        std::uint32_t* map = m_dwBlockMap[lane];
        for (std::uint32_t b = 0; map && b < n; ++b) {
            std::uint32_t repl = 0;
            map[b] = ListedReplacement(list, listed, b, &repl) && repl != 0 ? repl : b;
            if (map[b] != b) dbgprintf("Log Block#%d\t Phy Block#%d\n", static_cast<int>(b), static_cast<int>(map[b]));
        }
        for (std::uint32_t b : {n - 2, n - 1})
            if (inJob() && ListedReplacement(list, listed, b, &unused))
                noneLeft |= FailLane(lane, "Not enough blocks for bad block table area %lu on DUT%d \n", b);
    }
    return noneLeft;
}

void BBMgrTOVRANCE::BMPBufferGenerate()
{
    const std::uint32_t main = m_mainarea_sz_bytes;
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        std::uint8_t* page = m_bmp_page[lane];
        if (!page) continue;
        std::memset(page, 0xFF, m_page_sz_bytes);
        PutBe16(page, kSignature);
        PutLe16(page + kCountOffset, m_consumed[lane]);
        const BB_LIST_ENTRY* list = m_bad_blk_list[lane];
        std::uint8_t* entry = page + kEntriesOffset;
        for (std::uint32_t e = 0; e < ListedInList(lane); ++e) {
            if (list[e].bad_blk >= m_dev_blocks - kBmpBlocks) continue;
            // The bad-block maximum keeps a lane in the job inside the main area.
            if (entry + kEntryBytes > page + main) break;
            PutLe16(entry, list[e].bad_blk);
            PutLe16(entry + 2, list[e].repl_blk);
            entry += kEntryBytes;
        }
        codes::TovranceHamming24(page, page + main + kSpareEccOffset);
    }
}

void BBMgrTOVRANCE::BlockNumTranslate(unsigned long logical, unsigned long* physical)
{
    for (int i = 0; i < MAX_SOCKET_NUM; ++i)
        physical[i] = m_dwBlockMap[i] && logical < m_dev_blocks ? m_dwBlockMap[i][logical] : 0xFFFFFFFFul;
}

std::uint32_t BBMgrTOVRANCE::NumBlocksProgGet() { return m_dev_blocks; }
std::uint32_t BBMgrTOVRANCE::NumBlocksReadGet() { return NumBlocksProgGet(); }

int BBMgrTOVRANCE::PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                               ImagePageInfo& window)
{
    const int rc = BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (page != 0 || block + kBmpBlocks < m_dev_blocks) return rc;
    dbgprintf("Map Block = %d\n", static_cast<int>(block));
    mode = DATA_MODE_PER_SOCKET;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) data[i] = m_bmp_page[i];
    return rc;
}
