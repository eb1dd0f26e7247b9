#include "BBMgr_Marvell.h"

#include "BBSchemeRegistry.h"

BB_SCHEME_REGISTER(BBMgr_Marvell, 34, 0x69, "Marvell File System")

const QmpCopyStyle BBMgr_Marvell::kStyle = {"BBMgr_Marvell", "bbm\\BBMgr_Marvell", "QMP Partition",
    PartitionCore::kShortageDut, true, QmpCopyStyle::kSeven, QmpCopyStyle::kAlways};
