#include "BBMgr_Skip_MPF_GMRV.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "BBSchemeRegistry.h"
#include "BchCodes.h"
#include "Crc.h"
#include "PageBytes.h"
#include "ose.h"

BB_SCHEME_REGISTER_UNIT(BBMgr_MPF_GMRV, BBMgr_Skip_MPF_GMRV, 97, 0xED, "Skip MPF GMRV")

const PartitionLayout BBMgr_MPF_GMRV::kLayout = {"QMP Partition", kPartitions, PartitionCore::kShortageDut};

namespace {
constexpr std::uint8_t kListMagic[4] = {0xBA, 0xDD, 0xB1, 0x0C};
constexpr std::uint8_t kStatMagic[4] = {'S', 'T', 'A', 'T'};
constexpr std::size_t kCountAt = 4;
constexpr std::size_t kListAt = 6;
constexpr std::uint8_t kStatFixed[6 + 4] = {0x00, 0x01, 0x00, 0x01, 0, 0, 0, 0, 0, 0};   // bytes 6-15
constexpr std::size_t kStatFixedAt = 6;
constexpr std::size_t kStatZeroAt = 1266;
constexpr std::size_t kStatZeroBytes = 4;
constexpr std::size_t kStatCrcAt = 2020;
// Four BCH sectors of 512 bytes, parity at spare + 4 + 14 s.
constexpr std::size_t kSectors = 4;
constexpr std::size_t kSectorBytes = 512;
constexpr std::size_t kParityAt = 4;
constexpr std::size_t kParityStep = 14;
constexpr std::size_t kParityBytes = 13;
constexpr std::size_t kSpareNeeded = kParityAt + kParityStep * (kSectors - 1) + kParityBytes;
// Pages per socket in the work space (list, status), times the sockets.
constexpr std::uint32_t kWorkSpacePages = 2 * 4;

std::uint16_t Crc16(const std::uint8_t* bytes, std::size_t n)
{
    static const auto crc = codes::Crc::Create(codes::kCrc16Poly8005Init4F4E);
    return static_cast<std::uint16_t>(crc->Compute({bytes, n}));
}
}  // namespace

BBMgr_MPF_GMRV::~BBMgr_MPF_GMRV() { dbgprintf("BBMgr_MPF_GMRV: dtor\n"); }

void BBMgr_MPF_GMRV::Initialize()
{
    BadBlockMgr::Initialize();
    FlashProgAPI* api = m_flashapi_p;
    // The four coded sectors and their parity must lie in the page.
    if (m_mainarea_sz_bytes < kSectors * kSectorBytes || m_spare_sz_bytes < kSpareNeeded)
        api->ExceptionThrow(552, __LINE__, m_src, "Not defined spare area.");
    m_core.ReadFixed(*this, api, m_dev_blocks, m_src);
    for (std::uint32_t n = 0; n < kPartitions; ++n) {
        // Read and required, without further effect.
        const std::string name = "QMP Partition " + std::to_string(n + 1) + " Attribute";
        unsigned long attribute = 0;
        SFValueGetPrivate(name.c_str(), &attribute, static_cast<unsigned short>(__LINE__), m_src);
    }
    m_core.CheckStartAndLength(api, m_dev_blocks, m_src);
    m_core.Check(api, false, m_src);
    unsigned char* ws = nullptr;
    const unsigned long size = api->WorkSpaceGet(&ws);
    if (!ws || size < static_cast<std::uint64_t>(kWorkSpacePages) * m_page_sz_bytes)
        api->ExceptionThrow(545, __LINE__, m_src, "Work Space not large enough, check Database !!!");
    m_pWorkSpace = ws;
    m_dwWorkSpaceSize = static_cast<std::uint32_t>(size);

    for (std::uint32_t b = 0; b < m_dev_blocks; ++b) api->BlockSelectSet(1, b, 0);
    // Block 0 carries the pages and is always programmed.
    api->BlockSelectSet(1, 0, 1);
    for (std::uint32_t n = 0; n < kPartitions; ++n)
        if (m_core.Used(n))
            for (std::uint32_t b = m_core.Start(n); b < m_core.Start(n) + m_core.Length(n); ++b) api->BlockSelectSet(1, b, 1);
    api->BlockSelectCommit();
    m_core.AllocateMaps(api, m_dev_blocks, m_src);
}

void BBMgr_MPF_GMRV::BlockNumTranslate(unsigned long logical, unsigned long* physical)
{
    m_core.Translate(logical, physical);
    // Block 0 is programmed whether a partition holds it or not.
    if (logical == 0)
        for (int s = 0; s < MAX_SOCKET_NUM; ++s)
            if (physical[s] == PartitionCore::kNoBlock) physical[s] = 0;
}

void BBMgr_MPF_GMRV::BuildPages(int lane)
{
    const std::size_t p = m_page_sz_bytes;
    unsigned char* list = m_pWorkSpace + 2 * p * static_cast<std::size_t>(lane);
    unsigned char* stat = list + p;
    const std::uint32_t listed = ListedInList(lane);
    // The list and its CRC stay inside the main area.
    const std::uint32_t room = static_cast<std::uint32_t>((m_mainarea_sz_bytes - kListAt - 2) / 2);
    const std::uint32_t c = listed < room ? listed : room;
    std::memcpy(list, kListMagic, sizeof kListMagic);
    PutBe16(list + kCountAt, c);
    for (std::uint32_t k = 0; k < c; ++k) PutBe16(list + kListAt + 2 * k, m_bad_blk_list[lane][k].bad_blk);
    PutLe16(list + kListAt + 2 * c, Crc16(list, kListAt + 2 * c));

    std::memcpy(stat, kStatMagic, sizeof kStatMagic);
    PutBe16(stat + kCountAt, c);
    std::memcpy(stat + kStatFixedAt, kStatFixed, sizeof kStatFixed);
    std::memset(stat + kStatZeroAt, 0x00, kStatZeroBytes);
    PutLe16(stat + kStatCrcAt, Crc16(stat, kStatCrcAt));

    codeparams cp;
    decparams dp;
    initialize_BCH(&cp, &dp);
    for (unsigned char* page : {list, stat})
        for (std::size_t s = 0; s < kSectors; ++s)
            bch_compute_checks(&cp, page + kSectorBytes * s, page + m_mainarea_sz_bytes + kParityAt + kParityStep * s);
}

bool BBMgr_MPF_GMRV::BadBlocksReadNotify()
{
    const bool noneLeft = PartitionScheme::BadBlocksReadNotify();
    std::memset(m_pWorkSpace, 0xFF, m_dwWorkSpaceSize);
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) BuildPages(lane);
    return noneLeft;
}

int BBMgr_MPF_GMRV::PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                                ImagePageInfo& window)
{
    if (block != 0 || page > 3) return BadBlockMgr::PageDataGet(block, page, mode, data, window);
    mode = DATA_MODE_PER_SOCKET;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        data[s] = m_pWorkSpace + 2 * static_cast<std::size_t>(m_page_sz_bytes) * s + (page == 3 ? m_page_sz_bytes : 0);
    return 0;
}
