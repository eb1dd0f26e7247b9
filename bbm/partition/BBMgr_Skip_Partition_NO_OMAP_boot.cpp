#include "BBMgr_Skip_Partition_NO_OMAP_boot.h"

#include "BBSchemeRegistry.h"

BB_SCHEME_REGISTER_UNIT(BBMgr_SkipMPF_No_OMAP, BBMgr_Skip_Partition_NO_OMAP_boot, 47, 0x95, "Skip with Partition style")

const SkipPartitionStyle BBMgr_SkipMPF_No_OMAP::kStyle = {
    "BBMgr_SkipMPF_No_OMAP",
    "bbm\\BBMgr_Skip_Partition_NO_OMAP_boot",
    16,
    true,
    false,
    1,  // partition 0's reserve keeps the host's selection
    false,
    false,
    false,
};
