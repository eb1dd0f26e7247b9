#include "BBMgr_Skip_MixedECC.h"

#include "BBSchemeRegistry.h"

BB_SCHEME_REGISTER(BBMgr_Skip_MixedECC, 115, 0x103, "Skip with mixed ECC")

const QmpCopyStyle BBMgr_Skip_MixedECC::kStyle = {"BBMgr_Skip_MixedECC",   "bbm\\BBMgr_Skip_MixedECC",
                                                  "QMP Partition",         PartitionCore::kShortageSkt,
                                                  false,                   QmpCopyStyle::kSpareBytes,
                                                  QmpCopyStyle::kNever};

// Compared unsigned: an unused partition 2 (Start 0xFFFFFFFF) leaves every
// block without on-chip ECC.
bool BBMgr_Skip_MixedECC::QueryExpOnChipECCState(int block)
{
    return static_cast<std::uint32_t>(block) >= m_core.Start(1);
}
