/*
 * Replaces bad blocks with good ones from the end of the device and builds, for each socket, the
 * page that records those replacements. Initialize fixes the size and start of the reserve and
 * allocates two pages per socket, and the other methods depend on it. Once the bad-block lists are
 * in, BadBlocksReadNotify has BMPBufferGenerate put the replacements into the lists and, through
 * WriteMapPage, into the map pages. From then on BlockNumTranslate looks blocks up in those lists,
 * and PageDataGet joins the map with the image's first bytes for block 0, page 0.
 */
#include "BBMgr_FS.h"

#include <cstdio>
#include <cstring>

#include "BBSchemeRegistry.h"
#include "PageBytes.h"
#include "ReserveArea.h"
#include "SchemeHostMem.h"
#include "ose.h"

static const char* const kSrc = "bbm\\BBMgr_FS";

BB_SCHEME_REGISTER_UNIT(BBMgrFS, BBMgr_FS, 5, 0xB, "File System style")

BBMgrFS::~BBMgrFS()
{
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        SchemeHostFree(m_flashapi_p, m_map_page[i]);
        SchemeHostFree(m_flashapi_p, m_stage_page[i]);
    }
    dbgprintf("BBMgrFS: dtor\n");
}

void BBMgrFS::Initialize()
{
    FlashProgAPI* api = m_flashapi_p;
    api->EvtLogPost("No image page get.\n");
    m_usRBABlkAmount = m_blk_bad_max;
    BadBlockMgr::Initialize();
    m_dwPageBytes = m_dev_word_size * (m_mainarea_words + m_spare_size);

    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        // Testing the pointer first lets a repeated Initialize keep its pages instead of
        // allocating over them.
        if (!m_map_page[i]) {
            m_map_page[i] = static_cast<std::uint8_t*>(api->MemAlloc(m_dwPageBytes));
            if (!m_map_page[i]) api->ExceptionThrow(553, __LINE__, kSrc, "Allocation of FS map Failed.");
            std::memset(m_map_page[i], 0xFF, m_dwPageBytes);
        }
        if (!m_stage_page[i]) {
            // No fill is needed here, because PageDataGet writes the whole page before it hands it
            // out.
            m_stage_page[i] = static_cast<std::uint8_t*>(api->MemAlloc(m_dwPageBytes));
            if (!m_stage_page[i]) api->ExceptionThrow(553, __LINE__, kSrc, "Allocation of FS map page 0 Failed.");
        }
    }

    // The map lives in block 0: a socket whose block 0 is bad fails.
    m_needed_good_blk_start = 0;
    m_needed_good_blk_size = 1;
    for (auto& n : m_bad_blk_listed) n = 0;

    // An RBA larger than the device leaves no user area (rather than a
    // start block that wrapped below 0).
    m_usRBAStartNo = m_usRBABlkAmount <= m_dev_blocks ? m_dev_blocks - m_usRBABlkAmount : 0;
    char line[96];
    std::snprintf(line, sizeof line, "m_usRBAStartNo=%lu, m_usRBABlkAmount=%lu",
                  static_cast<unsigned long>(m_usRBAStartNo), static_cast<unsigned long>(m_usRBABlkAmount));
    api->EvtLogPost(line);
    std::snprintf(line, sizeof line, "m_usUBAStartNo=%d", 0);
    api->EvtLogPost(line);

    if (m_img_blocks > m_dev_blocks) api->ExceptionThrow(553, __LINE__, kSrc, "Image blks exceed device blks");
    if (m_dev_blocks == 0) api->ExceptionThrow(553, __LINE__, kSrc, "UBA area exceeds device size.");
    if (m_usRBABlkAmount > m_dev_blocks) api->ExceptionThrow(553, __LINE__, kSrc, "RBA area exceeds device size.");
    // This also stops a reserve exactly as large as the device: 1024 blocks less 1024 reserved
    // gives start 0 and no user block.
    if (m_usRBAStartNo == 0) api->ExceptionThrow(553, __LINE__, kSrc, "UBA start block is in RBA area.");
    // Every listed block needs its entry inside the page.
    const std::uint32_t room = m_dwPageBytes > kMapImageBytes ? (m_dwPageBytes - kMapImageBytes) / kEntryBytes : 0;
    // Entries start behind the 8 image bytes, so a page of 2112 bytes has room for (2112 - 8) / 4
    // = 526 of them.
    if (m_blk_bad_max > room) {
        std::snprintf(line, sizeof line, "Max bad blocks %lu exceed the %lu entries of the FS map page",
                      static_cast<unsigned long>(m_blk_bad_max), static_cast<unsigned long>(room));
        api->ExceptionThrow(553, __LINE__, kSrc, line);
    }

    // The cast on the first factor makes the whole product 64 bits wide. Spare bytes count too:
    // 2112 x 1004 blocks x 64 pages = 135708672.
    const std::uint64_t maxUser =
        static_cast<std::uint64_t>(m_dwPageBytes) * m_usRBAStartNo * m_pages_per_blk;
    std::snprintf(line, sizeof line, "Max user data size = %llu bytes", static_cast<unsigned long long>(maxUser));
    api->EvtLogPost(line);
    // Where unsigned long has 32 bits, a larger size is capped at the highest value instead of
    // losing its top bits.
    const unsigned long limit = maxUser > static_cast<unsigned long>(-1) ? static_cast<unsigned long>(-1)
                                                                          : static_cast<unsigned long>(maxUser);
    UserDataSizeCheck(limit);
}

// Until Initialize has run the reserve amount is 0 and the whole device would count as user area.
// With 1024 blocks and 20 reserved, an image of 1010 blocks is cut to 1004.
std::uint32_t BBMgrFS::NumBlocksProgGet()
{
    const std::uint32_t user = m_usRBABlkAmount <= m_dev_blocks ? m_dev_blocks - m_usRBABlkAmount : 0;
    return m_img_blocks < user ? m_img_blocks : user;
}

std::uint32_t BBMgrFS::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgrFS::BlockNumTranslate(unsigned long logical, unsigned long* physical)
{
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        std::uint32_t repl = 0;
        // One look-up is enough: replacements come from a walk that steps over listed blocks, so a
        // replacement is not itself on the list.
        const bool listed = ListedReplacement(m_bad_blk_list[i], ListedInList(i), logical, &repl);
        physical[i] = listed ? repl : logical;
    }
}

bool BBMgrFS::BadBlocksReadNotify()
{
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    return BMPBufferGenerate();
}

bool BBMgrFS::BMPBufferGenerate()
{
    bool noneLeft = false;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        char text[120];
        const std::uint32_t n = m_bad_blk_listed[i];
        // A list exactly at the maximum still passes. A longer one fails only its own socket, and
        // the loop goes on with the others.
        if (n > m_blk_bad_max) {
            std::snprintf(text, sizeof text,
                          "Reserved block array too small, too many bad blocks, need:%lu blocks on DUT%d \n",
                          static_cast<unsigned long>(n), i + 1);
            if (ReportLane(i, text)) noneLeft = true;
            continue;
        }
        const std::uint32_t listed = ListedInList(i);
        BB_LIST_ENTRY* list = m_bad_blk_list[i];
        std::uint32_t unused = 0;
        if (ListedReplacement(list, listed, 0, &unused)) {
            std::snprintf(text, sizeof text, "Block 0 for map table is bad on DUT%d.", i + 1);
            m_flashapi_p->EvtLogPost(text);
            if (m_flashapi_p->DutFailReport(AlgorithmTypes::DEV_OP_READ, static_cast<unsigned char>(1u << i), 0, 0) == 0)
                noneLeft = true;
        }
        // On the ascending list of a power-up scan this is the rule "start +
        // j + c, c rising at every clash with a listed block".
        ReserveWalk rba(list, listed, m_usRBAStartNo, ReserveWalk::Up);
        // With the reserve at 1004 and blocks 5, 700 and 1005 listed, 5 gets 1004, 700 gets 1006
        // because 1005 is bad, and 1005 gets 1007. This must precede WriteMapPage, which copies
        // repl_blk.
        for (std::uint32_t j = 0; j < listed; ++j) list[j].repl_blk = static_cast<std::uint32_t>(rba.Next());
        WriteMapPage(i);
    }
    return noneLeft;
}

void BBMgrFS::WriteMapPage(int lane)
{
    std::uint8_t* page = m_map_page[lane];
    if (!page || m_dwPageBytes <= kMapImageBytes) return;
    // Clearing the area first removes entries left by an earlier, longer list.
    std::memset(page + kMapImageBytes, 0xFF, m_dwPageBytes - kMapImageBytes);
    const bool highFirst = m_dev_word_size == 2 && m_flashapi_p->SystemFlagGet(8) == 0;
    // Block 0x0123 is stored as 01 23 with the high byte first and as 23 01 otherwise.
    auto put = [highFirst](std::uint8_t* at, std::uint32_t v) { highFirst ? PutBe16(at, v) : PutLe16(at, v); };
    const std::uint32_t listed = ListedInList(lane);
    for (std::uint32_t e = 0; e < listed; ++e) {
        std::uint8_t* entry = page + kMapImageBytes + kEntryBytes * e;
        // Initialize keeps the bad-block maximum within the page.
        if (entry + kEntryBytes > page + m_dwPageBytes) break;
        put(entry + kEntryBadOffset, m_bad_blk_list[lane][e].bad_blk);
        put(entry + kEntryReplOffset, m_bad_blk_list[lane][e].repl_blk);
    }
}

int BBMgrFS::PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                         ImagePageInfo& window)
{
    const int rc = BadBlockMgr::PageDataGet(block, page, mode, data, window);
    // The size test also keeps the unsigned subtraction in the second memcpy from wrapping.
    if (block != kMapBlock || page != kMapPage || !m_stage_page[0] || m_dwPageBytes < kMapImageBytes) return rc;
    // A streamed window holds no image bytes: the page the map page starts
    // from is fetched from the host into the window's place for it.
    unsigned char* image = data[0];
    m_flashapi_p->ImageDataGet(0, &image, m_page_sz_bytes);
    mode = DATA_MODE_PER_SOCKET;
    // The loop overwrites data[0] in its first pass, so the image is read through the pointer
    // saved before it.
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        std::uint8_t* stage = m_stage_page[i];
        std::memcpy(stage, image, kMapImageBytes);
        std::memcpy(stage + kMapImageBytes, m_map_page[i] + kMapImageBytes, m_dwPageBytes - kMapImageBytes);
        data[i] = stage;
    }
    return rc;
}
