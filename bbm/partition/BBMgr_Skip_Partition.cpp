#include "BBMgr_Skip_Partition.h"

#include "BBSchemeRegistry.h"

BB_SCHEME_REGISTER_UNIT(BBMgr_SkipMPF, BBMgr_Skip_Partition, 15, 0x42, "Skip with Partition style")

const SkipPartitionStyle BBMgr_SkipMPF::kStyle = {
    "BBMgr_SkipMPF",
    "bbm\\BBMgr_Skip_Partition",
    28,
    true,
    true,
    0,  // up to 28 partitions; none at all switches every block out
    true,
    false,
    false,
};
