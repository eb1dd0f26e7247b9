#include "BBMgr_Skip_Partition_V21.h"

#include "BBSchemeRegistry.h"

BB_SCHEME_REGISTER_UNIT(BBMgr_SkipMPF_V21, BBMgr_Skip_Partition_V21, 82, 0xD7, "Skip with Partition V21 style")

const SkipPartitionStyle BBMgr_SkipMPF_V21::kStyle = {
    "BBMgr_SkipMPF_V21",
    "bbm\\BBMgr_Skip_Partition_V21",
    28,
    true,
    true,
    0,
    true,
    true,
    false,  // the SMP core plus the special range in pairs
};
