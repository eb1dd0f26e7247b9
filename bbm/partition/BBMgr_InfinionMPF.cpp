#include "BBMgr_InfinionMPF.h"

#include "BBSchemeRegistry.h"

BB_SCHEME_REGISTER(BBMgr_InfinionMPF, 51, 0x88, "Infinion Multiple Partitions style")

const QmpCopyStyle BBMgr_InfinionMPF::kStyle = {"BBMgr_InfinionMPF", "bbm\\BBMgr_InfinionMPF", "IMP Partition",
    PartitionCore::kShortageDut, false, QmpCopyStyle::kInfinion, QmpCopyStyle::kAboveSmallPage};
