#include "BBMgr_Skip_YT_BBT_MPF.h"

#include <cstdio>
#include <cstring>

#include "BBSchemeRegistry.h"
#include "LM_Phapi.h"
#include "ose.h"

BB_SCHEME_REGISTER_UNIT(BBMgr_YT_BBT_MPF, BBMgr_Skip_YT_BBT_MPF, 104, 0xF4, "Skip_YT_BBT_MPF")

const PartitionLayout BBMgr_YT_BBT_MPF::kLayout = {"QMP Partition", kPartitions, PartitionCore::kShortageDut};

namespace {
constexpr std::uint32_t kMainWords = 2048;
constexpr std::uint32_t kMarkOffset = 48;
constexpr std::uint32_t kNoBlock = ytbbt::kNoBlock;
}  // namespace

void BBMgr_YT_BBT_MPF::CheckGeometry()
{
    for (auto& t : m_table) t[0] = t[1] = kNoBlock;
    if (m_page_size != kMainWords || !m_layout.Fits())
        m_flashapi_p->ExceptionThrow(553, __LINE__, m_src, "Not supported NAND GEOMETRY ");
    m_bad_blk_mark_offset = kMarkOffset;
}

BBMgr_YT_BBT_MPF::~BBMgr_YT_BBT_MPF() { dbgprintf("BBMgr_YT_BBT_MPF: dtor\n"); }

std::uint8_t* BBMgr_YT_BBT_MPF::LaneArea(int lane) const
{
    return m_work_space ? m_work_space + static_cast<std::uint64_t>(lane) * m_layout.LaneBytes() : nullptr;
}

void BBMgr_YT_BBT_MPF::Initialize()
{
    BBMgr_Skip::Initialize();
    FlashProgAPI* api = m_flashapi_p;
    // End = N is refused here too: the map would reach past the device.
    m_core.ReadFixed(*this, api, m_dev_blocks, m_src);
    for (std::uint32_t n = 0; n < kPartitions; ++n) {
        char name[64];
        std::snprintf(name, sizeof name, "QMP Partition %u Attribute", static_cast<unsigned>(n + 1));
        unsigned long v = 0;
        SFValueGetPrivate(name, &v, static_cast<unsigned short>(__LINE__), m_src);
        m_attribute[n] = static_cast<std::uint32_t>(v);
    }
    m_core.CheckStartAndLength(api, m_dev_blocks, m_src);
    // Overlapping partitions would put two logical blocks on one block.
    m_core.Check(api, false, m_src);
    m_core.AllocateMaps(api, m_dev_blocks, m_src);
    unsigned char* ws = nullptr;
    const unsigned long size = api->WorkSpaceGet(&ws);
    // Four pages per socket, of the part's real page size.
    if (!ws || size < m_layout.WorkSpaceBytes(MAX_SOCKET_NUM))
        api->ExceptionThrow(545, __LINE__, m_src, "Work Space not large enough, check Database !!!");
    m_work_space = ws;
    m_core.SelectAllOutDataIn(api, m_dev_blocks);
    api->BlockSelectSet(1, m_dev_blocks - 1, 1);
    api->BlockSelectSet(1, m_dev_blocks - 2, 1);
    api->BlockSelectCommit();
}

void BBMgr_YT_BBT_MPF::BlockNumTranslate(unsigned long logical, unsigned long* physical)
{
    if (logical >= m_dev_blocks) m_flashapi_p->ExceptionThrow(40, __LINE__, m_src, nullptr);
    if (logical + 2 >= m_dev_blocks) {
        const int copy = logical == m_dev_blocks - 1 ? 0 : 1;
        for (int i = 0; i < MAX_SOCKET_NUM; ++i) physical[i] = m_table[i][copy];
        return;
    }
    m_core.Translate(logical, physical);
}

std::uint32_t BBMgr_YT_BBT_MPF::NumBlocksReadGet() { return NumBlocksProgGet(); }

int BBMgr_YT_BBT_MPF::PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                                  ImagePageInfo& window)
{
    if (block + 2 >= m_dev_blocks) {
        // The tables: header and cells in pages 0 and 1, nothing after.
        mode = DATA_MODE_PER_SOCKET;
        const std::uint32_t first = block == m_dev_blocks - 1 ? 0 : 2;
        for (int i = 0; i < MAX_SOCKET_NUM; ++i)
            data[i] = page < 2 && m_work_space && m_table[i][first / 2] != kNoBlock
                          ? ytbbt::LanePage(LaneArea(i), m_layout, first + static_cast<std::uint32_t>(page))
                          : nullptr;
        return 0;
    }
    const int rc = BadBlockMgr::PageDataGet(block, page, mode, data, window);
    // A lane gets data only for blocks its partition holds.
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if (m_core.LaneInside(i, static_cast<std::uint32_t>(block))) continue;
        mode = DATA_MODE_PER_SOCKET;
        data[i] = nullptr;
    }
    return rc;
}

void BBMgr_YT_BBT_MPF::NewDevicesNotify()
{
    BBMgr_Skip::NewDevicesNotify();
    for (int i = 0; i < MAX_SOCKET_NUM && m_work_space; ++i) ytbbt::ResetLane(LaneArea(i), m_layout);
}

bool BBMgr_YT_BBT_MPF::FailLane(int lane)
{
    char text[96];
    std::snprintf(text, sizeof text, "Not enough good blocks for the bad block tables on Skt%d",
                  static_cast<int>(SocketNumChange(static_cast<unsigned long>(lane) + 1)));
    return ReportLane(lane, text);
}

bool BBMgr_YT_BBT_MPF::BadBlocksReadNotify()
{
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    bool noneLeft = MapBlocks();
    const unsigned active = theLM_Phapi.ActiveDUTMaskGet();
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        const std::uint32_t listed = ListedInList(i);
        m_table[i][0] = ytbbt::DownwardSkip(m_bad_blk_list[i], listed, m_dev_blocks - 1, m_dev_blocks);
        m_table[i][1] = ytbbt::DownwardSkip(m_bad_blk_list[i], listed, m_dev_blocks - 2, m_dev_blocks);
        // Partition data on a table block (or on the tables' logical
        // blocks) would be overwritten: the socket fails instead.
        bool clash = m_table[i][0] == kNoBlock || m_table[i][1] == kNoBlock;
        const std::uint32_t* map = m_core.Map(i);
        for (std::uint32_t n = 0; !clash && map && n < kPartitions; ++n) {
            if (!m_core.Used(n)) continue;
            const std::uint64_t end = static_cast<std::uint64_t>(m_core.Start(n)) + m_core.Length(n);
            for (std::uint64_t k = m_core.Start(n); !clash && k < end; ++k)
                clash = k + 2 >= m_dev_blocks || map[k] == m_table[i][0] || map[k] == m_table[i][1];
        }
        if (!clash) {
            if (m_work_space) ytbbt::BuildLane(LaneArea(i), m_layout, m_bad_blk_list[i], listed);
            continue;
        }
        m_table[i][0] = m_table[i][1] = kNoBlock;
        if (m_work_space) ytbbt::ResetLane(LaneArea(i), m_layout);
        if ((active & (1u << i)) && FailLane(i)) noneLeft = true;
    }
    return noneLeft;
}

void BBMgr_YT_BBT_MPF::NAND_m_Ecc1Calculate(unsigned long* data, unsigned long* code, unsigned long nBytes)
{
    ytbbt::UnitCodes(reinterpret_cast<const std::uint8_t*>(data), reinterpret_cast<std::uint8_t*>(code),
                     static_cast<std::uint32_t>(nBytes));
}
