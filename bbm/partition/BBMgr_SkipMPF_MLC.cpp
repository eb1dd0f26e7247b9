#include "BBMgr_SkipMPF_MLC.h"

#include <algorithm>

#include "BBSchemeRegistry.h"
#include "ose.h"

BB_SCHEME_REGISTER(BBMgr_SkipMPF_MLC, 52, 0x99, "Multiple Parition Skip for MLC")

const QmpCopyStyle BBMgr_SkipMPF_MLC::kStyle = {"BBMgr_SkipMPF_MLC",   "bbm\\BBMgr_SkipMPF_MLC",  "QMP Partition",
                                                PartitionCore::kShortageDut, false, QmpCopyStyle::kFixed64,
                                                QmpCopyStyle::kAlways};

int BBMgr_SkipMPF_MLC::PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                                   ImagePageInfo& window)
{
    const int rc = BadBlockMgr::PageDataGet(block, page, mode, data, window);
    mode = DATA_MODE_SHARED;
    const std::uint32_t* op = m_flashapi_p->CurrentOpGet();
    if (!op || op[0] != HOST_OP_PROGRAM || !data[0]) return rc;
    // The whole page in bytes, main and spare, on either bus width.
    if (!std::all_of(data[0], data[0] + m_page_sz_bytes, [](unsigned char b) { return b == 0xFF; })) return rc;
    dbgprintf("Page Skip on Blk = %d, Page = %d\n", static_cast<int>(block), static_cast<int>(page));
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = nullptr;
    return rc;
}
