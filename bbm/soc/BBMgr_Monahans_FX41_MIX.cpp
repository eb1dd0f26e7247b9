#include "BBMgr_Monahans_FX41_MIX.h"

#include <cstdio>
#include <string>

#include "BBSchemeRegistry.h"
#include "ExcErrorMsg.h"
#include "ose.h"

static const char* const kSrc = "bbm\\BBMgr_Monahans_FX41_MIX";

BB_SCHEME_REGISTER(BBMgr_Monahans_FX41_MIX, 96, 0xEC, "Monahans_FX41_MIX")

namespace {
constexpr const char* kFrontBlocksSetting = "MONFX41_MIX: Monahans blocks";
constexpr const char* kReservedSetting = "MON: Number of Reserved blocks";
constexpr const char* kNotBuilt = "Error, BBM not contructed";

[[noreturn]] void Fail(FlashProgAPI* api, int code, int line, const char* text)
{
    if (api) api->ExceptionThrow(code, line, kSrc, text);
    ExcErrorMsg(code, line, kSrc, text);
}
}  // namespace

BBMgr_Monahans_FX41_MIX::~BBMgr_Monahans_FX41_MIX()
{
    dbgprintf("BBMgr_Monahans_FX41_MIX: dtor\n");
    // The module pool is last in, first out: the later-built scheme goes first.
    if (m_fileSystem) m_fileSystem->DeleteObj();
    if (m_front) m_front->DeleteObj();
}

BadBlockMgr* BBMgr_Monahans_FX41_MIX::Construct(BB_SCHEME_PARAMS* params, int id)
{
    FlashProgAPI* api = params ? params->flashapi_p : nullptr;
    QueryFn query = nullptr;
    if (!GetBBSchemeCallBack(id, &query)) {
        char text[48];
        std::snprintf(text, sizeof text, "%s ID=0x%2X", "Unsupported ", static_cast<unsigned>(id));
        Fail(api, 553, __LINE__, text);
    }
    const char* name = nullptr;
    if (!BBSchemeGetName(query, &name)) Fail(api, 553, __LINE__, kNotBuilt);
    if (api) api->EvtLogPost((std::string("Bad blocking scheme = ") + name).c_str());
    BadBlockMgr* scheme = nullptr;
    if (!BBSchemeContruct(query, params, &scheme) || !scheme) Fail(api, 553, __LINE__, kNotBuilt);
    return scheme;
}

BadBlockMgr::BB_SCHEME_PARAMS BBMgr_Monahans_FX41_MIX::View(std::uint32_t dev_blocks, std::uint32_t img_blocks) const
{
    return {dev_blocks,       img_blocks,         m_pages_per_blk,   m_blk_bad_max,
            m_page_size,      m_spare_size,       m_flashapi_p,      m_dev_word_bits,
            m_die_start_addr, m_die_img_start_addr, m_die_end_addr, m_die_img_end_addr,
            m_dev_max_img_size};
}

void BBMgr_Monahans_FX41_MIX::Initialize()
{
    dbgprintf("BBMgr_Monahans_FX41_MIX::Initialize () m_dev_word_size = #%dByte\n", static_cast<int>(m_dev_word_size));
    BadBlockMgr::Initialize();
    if (m_mainarea_sz_bytes != kMainBytes) Fail(m_flashapi_p, 553, __LINE__, "Only 2048 page devices supportted by this BBM now");

    unsigned long m = kDefaultFrontBlocks;
    m_flashapi_p->SettingValueGet(kFrontBlocksSetting, &m);
    unsigned long r = m - 1;
    m_flashapi_p->SettingValueGet(kReservedSetting, &r);
    char text[200];
    std::snprintf(text, sizeof text,
                  "Monahans Managed Area takes #%d blocks(in the front of the chip) and reserved #%d blocks for "
                  "BB(at the end of the chip)\n",
                  static_cast<int>(m), static_cast<int>(r));
    m_flashapi_p->EvtLogPost(text);
    // The file-system view's sizes are img - R - M and dev - R - M; with
    // M = 0 the relocation table page would sit on its block 0.
    const unsigned long room = m_img_blocks < m_dev_blocks ? m_img_blocks : m_dev_blocks;
    if (m < 1 || m >= room || r >= room - m) {
        std::snprintf(text, sizeof text,
                      "'%s' = %lu and '%s' = %lu leave no file-system area in the %lu image blocks", kFrontBlocksSetting,
                      m, kReservedSetting, r, room);
        Fail(m_flashapi_p, 553, __LINE__, text);
    }
    m_dwFrontBlocks = static_cast<std::uint32_t>(m);
    m_dwReserved = static_cast<std::uint32_t>(r);

    if (!m_front) {
        BB_SCHEME_PARAMS whole = View(m_dev_blocks, m_img_blocks);
        m_front = Construct(&whole, static_cast<int>(kFrontId));
    }
    if (!m_fileSystem) {
        const std::uint32_t cut = m_dwReserved + m_dwFrontBlocks;
        BB_SCHEME_PARAMS view = View(m_dev_blocks - cut, m_img_blocks - cut);
        m_fileSystem = Construct(&view, static_cast<int>(kFileSystemId));
    }
    if (!m_front) Fail(m_flashapi_p, 553, __LINE__, "Monahans not contructed");
    m_front->Initialize();
    m_front->NewImageDataNotify();
    if (!m_fileSystem) Fail(m_flashapi_p, 553, __LINE__, "FX41 not contructed");
    m_fileSystem->Initialize();
    m_fileSystem->NewImageDataNotify();

    // The file-system area's two BMP blocks are programmed whatever the
    // image covers.
    const std::uint32_t end = FileSystemEnd();
    m_flashapi_p->BlockSelectSet(1, end - 2, 1);
    m_flashapi_p->BlockSelectSet(1, end - 1, 1);
    m_flashapi_p->BlockSelectCommit();
}

std::uint32_t BBMgr_Monahans_FX41_MIX::FileSystemEnd()
{
    return m_fileSystem ? m_fileSystem->NumBlocksProgGet() + m_dwFrontBlocks : 0;
}

std::uint32_t BBMgr_Monahans_FX41_MIX::NumBlocksProgGet()
{
    std::uint32_t n = m_img_blocks < m_dev_blocks ? m_img_blocks : m_dev_blocks;
    const std::uint32_t end = FileSystemEnd();
    return end < n ? end : n;
}

void BBMgr_Monahans_FX41_MIX::NeedBuilt() const
{
    if (!m_front || !m_fileSystem) Fail(m_flashapi_p, 32, __LINE__, "not intialized");
}

void BBMgr_Monahans_FX41_MIX::BlockNumTranslate(unsigned long logical, unsigned long* physical)
{
    NeedBuilt();
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) physical[i] = logical;
    if (logical < m_dwFrontBlocks) {
        m_front->BlockNumTranslate(logical, physical);
        return;
    }
    if (logical >= m_dev_blocks - m_dwReserved) Fail(m_flashapi_p, 553, __LINE__, "BlockNumTranslate() blk over range!");
    m_fileSystem->BlockNumTranslate(logical - m_dwFrontBlocks, physical);
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) physical[i] += m_dwFrontBlocks;
    if (logical + 2 >= FileSystemEnd())
        dbgprintf("BlockNumTranslate blk = %d translated_block_nums[0] = %d\n", static_cast<int>(logical),
                  static_cast<int>(physical[0]));
}

int BBMgr_Monahans_FX41_MIX::PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode,
                                         unsigned char** data, ImagePageInfo& window)
{
    if (block >= NumBlocksProgGet() || page >= m_pages_per_blk) Fail(m_flashapi_p, 40, __LINE__, nullptr);
    // The front-area scheme takes the image page itself.
    if (block + 2 < FileSystemEnd() || page != 0) return m_front->PageDataGet(block, page, mode, data, window);
    mode = DATA_MODE_SHARED;
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (block >= m_dev_blocks - m_dwReserved) Fail(m_flashapi_p, 553, __LINE__, "PageDataGet() block_num over range!");
    const int r = m_fileSystem->PageDataGet(block - m_dwFrontBlocks, 0, mode, data, window);
    // The BMP pages are the file-system scheme's own buffers, one per lane.
    const int lanes = mode == DATA_MODE_PER_SOCKET ? MAX_SOCKET_NUM : 1;
    for (int i = 0; i < lanes; ++i)
        if (data[i])
            for (std::uint32_t k = 0; k < sizeof kHeader; ++k) data[i][m_mainarea_sz_bytes + kHeaderAt + k] = kHeader[k];
    return r;
}

int BBMgr_Monahans_FX41_MIX::ReportBadBlock(unsigned short socket_mask, unsigned long block)
{
    int answer = BadBlockMgr::ReportBadBlock(socket_mask, block);
    NeedBuilt();
    answer = m_front->ReportBadBlock(socket_mask, block);
    if (block >= m_dwFrontBlocks && block < m_dev_blocks - m_dwReserved)
        answer = m_fileSystem->ReportBadBlock(socket_mask, block - m_dwFrontBlocks);
    return answer;
}

void BBMgr_Monahans_FX41_MIX::NewDevicesNotify()
{
    BadBlockMgr::NewDevicesNotify();
    NeedBuilt();
    m_front->NewDevicesNotify();
    m_fileSystem->NewDevicesNotify();
}

bool BBMgr_Monahans_FX41_MIX::BadBlocksReadNotify()
{
    NeedBuilt();
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    if (m_front->BadBlocksReadNotify()) return true;
    return m_fileSystem->BadBlocksReadNotify();
}

bool BBMgr_Monahans_FX41_MIX::QueryExpOnChipECCState(int block)
{
    // The front area is read without the device's on-chip ECC.
    return static_cast<unsigned>(block) >= m_dwFrontBlocks;
}
