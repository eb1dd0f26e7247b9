/*
 * Serves several variants of one 16-entry partition layout from a single code path, with a style
 * record choosing the differences. Initialize reads the table, lets a derived class add settings,
 * checks everything, then allocates maps and marks before it touches the selection. The style
 * decides separately which mark array is built and whether it is offered, so an array can exist
 * while GetSpecialBBmark returns null.
 */
#include "QmpCopyScheme.h"

#include "PartitionMarks.h"
#include "SchemeHostMem.h"
#include "ose.h"

QmpCopyScheme::~QmpCopyScheme()
{
    dbgprintf("%s: dtor\n", m_style.className);
    SchemeHostFree(m_flashapi_p, m_pwSpecialBBmark);
}

void QmpCopyScheme::Initialize()
{
    BadBlockMgr::Initialize();
    FlashProgAPI* api = m_flashapi_p;
    m_core.ReadFixed(*this, api, m_dev_blocks, m_src);
    // The hook runs with the table already read but not yet checked, so an override that raises
    // here does so before any selection change.
    ReadMoreSettings();
    // Every error comes before the first selection change.
    m_core.Check(api, true, m_src);
    m_core.AllocateMaps(api, m_dev_blocks, m_src);
    if (!m_pwSpecialBBmark) BuildMarks();
    // Both flags are the inverse of keepTail, so a style that keeps the tail passes false twice.
    m_core.SelectStepDown(api, m_dev_blocks, !m_style.keepTail, !m_style.keepTail);
}

void QmpCopyScheme::BuildMarks()
{
    FlashProgAPI* api = m_flashapi_p;
    std::size_t entries = 0;
    switch (m_style.marks) {
    case QmpCopyStyle::kSpareBytes:
        entries = static_cast<std::size_t>(m_spare_size) * m_dev_word_size;
        break;
    case QmpCopyStyle::kFixed64:
        entries = 64;
        break;
    case QmpCopyStyle::kByMainArea:
        // The case is chosen by main bytes, not words: 1024 words on a 16-bit bus make 2048 and
        // give 64 entries.
        switch (m_page_size * m_dev_word_size) {
        case 512: entries = 16; break;
        case 2048: entries = 64; break;
        case 4096: entries = 224; break;
        default: api->ExceptionThrow(552, __LINE__, m_src, "Not defined spare area.");
        }
        break;
    case QmpCopyStyle::kSeven: {
        const unsigned short code = partitionmarks::FactoryMarkCode(api, m_dev_word_size, m_src);
        // Nine entries are allocated but the end code stands at 6, leaving entries 7 and 8 at 0.
        m_pwSpecialBBmark = partitionmarks::BuildAt(api, 9, 6, code, {0, 5}, nullptr, m_src);
        return;
    }
    case QmpCopyStyle::kInfinion: {
        // Spare bytes 0, 52 and 53: words 0, 26 and 27 on a 16-bit bus.
        const unsigned short code = partitionmarks::FactoryMarkCode(api, m_dev_word_size, m_src);
        // Both widths allocate 55 entries. On 8 bits the end code takes the last one, 54;
        // otherwise it follows the marks at 28 and entries 29 to 54 stay 0.
        if (m_dev_word_size == 1)
            m_pwSpecialBBmark = partitionmarks::BuildAt(api, 55, 54, code, {0, 52, 53}, nullptr, m_src);
        else
            m_pwSpecialBBmark = partitionmarks::BuildAt(api, 55, 28, code, {0, 26, 27}, nullptr, m_src);
        return;
    }
    }
    m_pwSpecialBBmark = partitionmarks::BuildFromSettings(api, entries, m_dev_word_size, m_page_size, m_src);
}

bool QmpCopyScheme::HasSpecialBBmark()
{
    switch (m_style.offer) {
    case QmpCopyStyle::kAlways: return true;
    // The limit is compared in words, so a 16-bit device with 512-word pages is not offered the
    // array although its page holds 1024 bytes.
    case QmpCopyStyle::kAboveSmallPage: return m_page_size > kSmallPageWords;
    case QmpCopyStyle::kNever: break;
    }
    return false;
}

unsigned short* QmpCopyScheme::GetSpecialBBmark() { return HasSpecialBBmark() ? m_pwSpecialBBmark : nullptr; }

int QmpCopyScheme::PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                               ImagePageInfo& window)
{
    // Without keepTail the base's own data mode applies; with it, lanes that have no block inside
    // the partition must be left out one by one.
    if (!m_style.keepTail) return BadBlockMgr::PageDataGet(block, page, mode, data, window);
    return InsideLanesPageDataGet(block, page, mode, data, window);
}

bool QmpCopyScheme::BBMDisturbBlankCheck() { return m_style.keepTail; }
