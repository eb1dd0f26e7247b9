#include "BBMgr_QMPwithSpecialBBM.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "BBSchemeRegistry.h"
#include "ose.h"

BB_SCHEME_REGISTER_UNIT(BBMgr_QMP_spBBM, BBMgr_QMPwithSpecialBBM, 86, 0xDB, "QMP with Special BB Mark")

static const char* const kSrc = "bbm\\BBMgr_QMPwithSpecialBBM";

void BBMgr_QMP_spBBM::Constructed()
{
    dbgprintf("BBMgr_QMP_spBBM construct\n");
    m_usBBMMainBytes = static_cast<std::uint16_t>(m_dev_word_size);
}

BBMgr_QMP_spBBM::~BBMgr_QMP_spBBM()
{
    dbgprintf("BBMgr_QMP_spBBM Destruct()\n");
    delete[] m_BBTable;
    m_BBTable = nullptr;
}

void BBMgr_QMP_spBBM::ReadMarkSettings()
{
    FlashProgAPI* api = m_flashapi_p;
    m_usBBMPageInBlock = 0;
    m_usBBMPageCount = 2;
    m_usBBMMainLocation = 0;
    m_usBBMMainBytes = static_cast<std::uint16_t>(m_dev_word_size);
    // A value outside its limit keeps the default; each limit uses the
    // values already taken.
    unsigned long v = 0;
    if (api->SettingValueGet("BBM location Page within Block", &v) && v < m_pages_per_blk)
        m_usBBMPageInBlock = static_cast<std::uint16_t>(v);
    if (api->SettingValueGet("BBM location Pages", &v) && v <= m_pages_per_blk - m_usBBMPageInBlock)
        m_usBBMPageCount = static_cast<std::uint16_t>(v);
    if (api->SettingValueGet("BBM location in Main Area", &v) && v < m_page_size)
        m_usBBMMainLocation = static_cast<std::uint16_t>(v);
    if (api->SettingValueGet("BBM bytes in Main Area", &v) &&
        v <= static_cast<unsigned long>(m_page_size - m_usBBMMainLocation) * m_dev_word_size)
        m_usBBMMainBytes = static_cast<std::uint16_t>(v);
}

void BBMgr_QMP_spBBM::Initialize()
{
    dbgprintf("BBMgr_QMP_spBBM Initialize()\n");
    BBMgr_QualcommMPF::Initialize();
    FlashProgAPI* api = m_flashapi_p;
    if (!m_BBTable) {
        m_BBTable = new (std::nothrow) unsigned char[m_dev_blocks];
        if (!m_BBTable) api->ExceptionThrow(553, __LINE__, kSrc, "Not Enough Available Memory., NULL == m_BBTable\n");
        std::memset(m_BBTable, 0, m_dev_blocks);
    }
    ReadMarkSettings();
    char line[128];
    api->EvtLogPost("If use the BBM specified BBM detection, then:\n");
    std::snprintf(line, sizeof line,
                  "BB location in Main Area: #%d(byte or word, depends on device, 0 based), takes #%d bytes\n",
                  m_usBBMMainLocation, m_usBBMMainBytes);
    api->EvtLogPost(line);
    std::snprintf(line, sizeof line, "In page #%d to #%d, (0 based) of each block\n", m_usBBMPageInBlock,
                  m_usBBMPageInBlock + m_usBBMPageCount - 1);
    api->EvtLogPost(line);
    api->EvtLogPost("----------------------------------------------\n");
}

BadBlockMgr::BBMARK_STYLE_E BBMgr_QMP_spBBM::BB_QueryStyle() { return BBMARK_PAGECHECK; }

int BBMgr_QMP_spBBM::BB_InitialHandleBBMark()
{
    if (m_BBTable) std::memset(m_BBTable, 0, m_dev_blocks);
    return 1;
}

int BBMgr_QMP_spBBM::BB_MarkGetNumPages(int) { return m_usBBMPageCount; }

void BBMgr_QMP_spBBM::CheckWidth() const
{
    if (m_dev_word_size != 1 && m_dev_word_size != 2)
        m_flashapi_p->ExceptionThrow(553, __LINE__, kSrc, "DEVICE WIDTH not supported!\n");
}

std::uint32_t BBMgr_QMP_spBBM::MarkWords() const
{
    return m_dev_word_size == 1 ? m_usBBMMainBytes : (m_usBBMMainBytes + 1u) / 2;
}

int BBMgr_QMP_spBBM::BB_MarkQueryPage(int index, int, int& page, unsigned short* expected, unsigned short* mask)
{
    CheckWidth();
    page = index + m_usBBMPageInBlock;
    // One entry per main-area word on either bus width.
    for (std::uint32_t w = 0; w < m_page_size; ++w) expected[w] = mask[w] = 0xFFFF;
    const std::uint32_t words = MarkWords();
    for (std::uint32_t w = 0; w < words; ++w)
        mask[m_usBBMMainLocation + w] = m_dev_word_size == 1 ? 0xFF00 : 0x0000;
    // An odd byte count compares only the low byte of the last word.
    if (m_dev_word_size == 2 && (m_usBBMMainBytes & 1u)) mask[m_usBBMMainLocation + words - 1] = 0xFF00;
    return 1;
}

std::uint16_t BBMgr_QMP_spBBM::BB_MarkAnalyzePageResult(int, int block, unsigned short* result)
{
    CheckWidth();
    std::uint16_t r = 0;
    const std::uint32_t words = MarkWords();
    for (std::uint32_t w = 0; w < words; ++w) r |= result[m_usBBMMainLocation + w];
    r &= 0x0F;
    if (m_BBTable && block >= 0 && static_cast<std::uint32_t>(block) < m_dev_blocks)
        m_BBTable[block] = static_cast<unsigned char>(m_BBTable[block] | r);
    return r;
}

bool BBMgr_QMP_spBBM::BB_GetBadBlockInfo(unsigned char* table)
{
    if (m_BBTable) std::memcpy(table, m_BBTable, m_dev_blocks);
    return true;
}
