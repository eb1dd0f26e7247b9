#include "BBMgr_ZelFS_ADI.h"

#include <algorithm>
#include <cstdio>

#include "BBSchemeRegistry.h"
#include "PcbCodes.h"
#include "ReserveArea.h"
#include "SpareGen.h"
#include "ZelfsMapTable.h"
#include "ose.h"

static const char* const kSrc = "bbm\\BBMgr_ZelFS_ADI";

BB_SCHEME_REGISTER_UNIT(BBMgr_ADI_ZelFS, BBMgr_ZelFS_ADI, 123, 0xA3, "ADI With ZelFS System")

BBMgr_ADI_ZelFS::BBMgr_ADI_ZelFS(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                                 unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                                 FlashProgAPI* flashapi_p, unsigned char dev_word_bits, unsigned long die_start_addr,
                                 unsigned long die_img_start_addr, unsigned long die_end_addr,
                                 unsigned long die_img_end_addr, unsigned long dev_max_img_size,
                                 unsigned long bb_mark_offset)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p, dev_word_bits,
                  die_start_addr, die_img_start_addr, die_end_addr, die_img_end_addr, dev_max_img_size, bb_mark_offset)
{
    dbgprintf("BBMgr_ADI_ZelFS::ctor\n");
}

BBMgr_ADI_ZelFS::~BBMgr_ADI_ZelFS() { dbgprintf("BBMgr_ADI_ZelFS: dtor\n"); }

std::uint32_t BBMgr_ADI_ZelFS::MapPages() const
{
    return static_cast<std::uint32_t>((m_entryCount + zelfs::kEntriesPerTable - 1) / zelfs::kEntriesPerTable);
}

void BBMgr_ADI_ZelFS::Initialize()
{
    dbgprintf("BBMgr_ADI_ZelFS::Initialize\n");
    BadBlockMgr::Initialize();
    FlashProgAPI* api = m_flashapi_p;
    unsigned long value = 0;
    SFValueGetPrivate("ZelFS Version", &value, __LINE__, kSrc);
    const std::uint64_t version = value == 0 ? kDefaultMapBlocks : value;
    SFValueGetPrivate("BootCode SizeBlock", &value, __LINE__, kSrc);
    const std::uint64_t bootCode = value;
    const std::uint64_t entries = m_blk_bad_max + version;

    if (m_img_blocks > m_dev_blocks) api->ExceptionThrow(553, __LINE__, kSrc, "Image blks exceed device blks");
    // More boot-code blocks than the partition holds would spill boot code
    // onto the user blocks.
    if (bootCode > kBootBlocks) api->ExceptionThrow(553, __LINE__, kSrc, "bootloader block size exceeds boot partition");
    if (entries > m_dev_blocks) api->ExceptionThrow(553, __LINE__, kSrc, "RBA area exceeds device size.");
    // The map blocks follow the user blocks, which start above the boot
    // partition; a smaller image would put map pages on boot blocks.
    if (m_img_blocks < entries + kBootBlocks)
        api->ExceptionThrow(553, __LINE__, kSrc, "Image blks too few for boot partition and RBA area");
    if (m_mainarea_sz_bytes < kSectorBytes || m_spare_sz_bytes < kSpareBytes)
        api->ExceptionThrow(552, __LINE__, kSrc, "Not defined spare area.");
    m_version = static_cast<std::uint32_t>(version);
    m_bootCode = static_cast<std::uint32_t>(bootCode);
    m_entryCount = static_cast<std::uint32_t>(entries);
    // Every entry in a map page of its own map block, none left out.
    if (MapPages() > m_pages_per_blk) api->ExceptionThrow(553, __LINE__, kSrc, "Map table exceeds map block size");

    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        m_entries[i].assign(m_entryCount, zelfs::kFree);
        m_mapPage[i].assign(m_page_sz_bytes, 0xFF);
        m_mapBlocks[i].assign(m_version, 0xFFFFFFFFul);
        std::fill(std::begin(m_bootMap[i]), std::end(m_bootMap[i]), 0xFFFFFFFFul);
    }
    m_blank.assign(m_page_sz_bytes, 0xFF);
    m_rbaStart = m_dev_blocks - m_entryCount;
    m_userBlocks = m_img_blocks - m_entryCount;

    SwitchOutOfProgramming(api, m_bootCode, kBootBlocks);
    // The map pages are written through logical blocks U .. U + V - 1.
    for (std::uint32_t j = 0; j < m_version; ++j) {
        api->BlockSelectSet(1, m_userBlocks + j, 1);
        api->BlockSelectSet(0, m_userBlocks + j, 1);
        dbgprintf("%d block of Map Blocks sets enabled for program\n", static_cast<int>(m_userBlocks + j));
    }
    api->BlockSelectCommit();
}

bool BBMgr_ADI_ZelFS::BadBlocksReadNotify()
{
    bool noneLeft = BadBlockMgr::BadBlocksReadNotify();
    for (int lane = 0; lane < MAX_SOCKET_NUM && !noneLeft; ++lane) {
        if ((ActiveLaneMask() >> lane & 1u) == 0) continue;   // out of the job, or failed above
        std::uint32_t inBoot = 0;
        for (std::uint32_t e = 0; e < ListedInList(lane); ++e) {
            const std::uint32_t b = m_bad_blk_list[lane][e].bad_blk;
            if (b >= 1 && b < kBootBlocks) ++inBoot;
        }
        if (inBoot <= kBootBlocks - m_bootCode) continue;
        char text[128];
        std::snprintf(text, sizeof text,
                      "There are too many bad blocks in boot partition on the device need:%lu blocks of padding on "
                      "DUT%d \n",
                      static_cast<unsigned long>(inBoot), static_cast<int>(SocketNumChange(lane + 1)));
        if (ReportLane(lane, text)) noneLeft = true;
    }
    if (noneLeft) return true;
    BootLoaderBlockMapGenerate();
    return BMPBufferGenerate();
}

void BBMgr_ADI_ZelFS::BootLoaderBlockMapGenerate()
{
    dbgprintf("BBMgr_ADI_ZelFS::BootLoaderBlockMapGenerate()\n");
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane)
        for (std::uint32_t i = 0; i < kBootBlocks; ++i) {
            const std::uint64_t p = SkipRuleTranslate(m_bad_blk_list[lane], ListedInList(lane), i, 0);
            m_bootMap[lane][i] = p < m_dev_blocks ? static_cast<unsigned long>(p) : 0xFFFFFFFFul;
        }
}

bool BBMgr_ADI_ZelFS::BMPBufferGenerate()
{
    dbgprintf("BBMgr_ADI_ZelFS::BMPBufferGenerate()\n");
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        BB_LIST_ENTRY* list = m_bad_blk_list[lane];
        const std::uint32_t listed = ListedInList(lane);
        std::vector<std::uint32_t>& entries = m_entries[lane];
        entries.assign(m_entryCount, zelfs::kFree);
        m_mapBlocks[lane].assign(m_version, 0xFFFFFFFFul);
        // The map blocks: the first V good blocks from the area's bottom.
        // The blocks they take and the listed ones are passed over by the
        // replacements below.
        std::vector<BB_LIST_ENTRY> taken(list, list + listed);
        ReserveWalk up(list, listed, m_rbaStart, ReserveWalk::Up);
        for (std::uint32_t j = 0; j < m_version; ++j) {
            const std::int64_t b = up.Next();
            if (b >= static_cast<std::int64_t>(m_dev_blocks)) break;   // a lane with more bad blocks than M
            m_mapBlocks[lane][j] = static_cast<unsigned long>(b);
            entries[static_cast<std::size_t>(b - m_rbaStart)] = zelfs::kMapBlock;
            taken.push_back({static_cast<std::uint32_t>(b), 0});
        }
        // At most M listed blocks: the M + V reserved blocks hold the map
        // blocks and a replacement for every bad user block.
        ReserveWalk down(taken.data(), static_cast<std::uint32_t>(taken.size()),
                         static_cast<std::int64_t>(m_dev_blocks) - 1, ReserveWalk::Down);
        for (std::uint32_t e = 0; e < listed; ++e) {
            const std::uint32_t bad = list[e].bad_blk;
            if (bad < kBootBlocks) continue;   // the boot map skips it
            if (bad >= m_rbaStart) {
                entries[bad - m_rbaStart] = zelfs::kBad;
                list[e].repl_blk = bad;
                continue;
            }
            const std::int64_t repl = down.Next();
            if (repl < static_cast<std::int64_t>(m_rbaStart)) break;   // only on a lane already failed
            list[e].repl_blk = static_cast<std::uint32_t>(repl);
            entries[static_cast<std::size_t>(repl - m_rbaStart)] = bad;
        }
    }
    return false;
}

void BBMgr_ADI_ZelFS::BlockNumTranslate(unsigned long logical, unsigned long* physical)
{
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if (logical >= m_userBlocks && logical - m_userBlocks < m_version) {
            physical[i] = m_mapBlocks[i].empty() ? 0xFFFFFFFFul : m_mapBlocks[i][logical - m_userBlocks];
            dbgprintf("map blk = %d, translated_block_nums = %d\n", static_cast<int>(logical),
                      static_cast<int>(physical[i]));
        } else if (logical < kBootBlocks) {
            physical[i] = m_bootMap[i][logical];
        } else {
            std::uint32_t repl = 0;
            physical[i] = logical;
            if (ListedReplacement(m_bad_blk_list[i], ListedInList(i), logical, &repl) && repl != 0) {
                physical[i] = repl;
                dbgprintf("skt : %d bad blk = %d, translated_block_nums = %d\n", i, static_cast<int>(logical),
                          static_cast<int>(repl));
            }
        }
    }
}

std::uint32_t BBMgr_ADI_ZelFS::NumBlocksProgGet() { return m_userBlocks + m_version; }
std::uint32_t BBMgr_ADI_ZelFS::NumBlocksReadGet() { return m_userBlocks + m_version; }

unsigned long BBMgr_ADI_ZelFS::NumWordsProgPerPageGet(unsigned long block, unsigned long)
{
    return m_page_size + (m_prog_spare_area || block >= m_userBlocks ? m_spare_size : 0);
}

int BBMgr_ADI_ZelFS::PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                                 ImagePageInfo& window)
{
    if (block < m_userBlocks) return BadBlockMgr::PageDataGet(block, page, mode, data, window);
    const unsigned long j = block - m_userBlocks;
    if (j >= m_version)
        m_flashapi_p->ExceptionThrow(32, __LINE__, kSrc,
                                     "assert failed: bmp_copy < MAP_TABLE_NUM_BLOCKS && bmp_copy >= 0");
    if (page >= m_pages_per_blk) m_flashapi_p->ExceptionThrow(40, __LINE__, kSrc, nullptr);
    if (page >= MapPages()) {
        mode = DATA_MODE_SHARED;
        for (int i = 0; i < MAX_SOCKET_NUM; ++i) data[i] = m_blank.data();
        return 0;
    }
    mode = DATA_MODE_PER_SOCKET;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        BuildMapPage(i, static_cast<std::uint32_t>(j), static_cast<std::uint32_t>(page));
        data[i] = m_mapPage[i].data();
    }
    return 0;
}

void BBMgr_ADI_ZelFS::BuildMapPage(int lane, std::uint32_t mapBlock, std::uint32_t page)
{
    std::uint8_t* p = m_mapPage[lane].data();
    std::fill(m_mapPage[lane].begin(), m_mapPage[lane].end(), 0xFF);
    const std::uint32_t sequence = page + mapBlock * MapPages();
    dbgprintf("map blk = %d, dwSequence = %d\n", static_cast<int>(mapBlock), static_cast<int>(sequence));
    const std::size_t first = std::size_t{page} * zelfs::kEntriesPerTable;
    zelfs::PutMapTable(p, sequence, page, m_entries[lane].data() + first, m_entryCount - first);
    SetSpareAreaValues(p, p + m_mainarea_sz_bytes);
    if (m_dev_word_size == 2 && m_flashapi_p->SystemFlagGet(8) == 0)
        BBMgr_SwapEndian(p, m_page_sz_bytes, nullptr, 16);
}

void BBMgr_ADI_ZelFS::SetSpareAreaValues(unsigned char* page, unsigned char* spare) const
{
    codes::WordHamming24(page, m_dev_word_size, spare + kSpareEccOffset);
    std::uint8_t code[3];
    codes::ECC_SpareGen(spare + kSpareCodeIn, code);
    spare[kSpareCode01] = code[0];
    spare[kSpareCode01 + 1] = code[1];
    spare[kSpareCode2] = code[2];
}
