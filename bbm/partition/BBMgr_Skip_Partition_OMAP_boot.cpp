#include "BBMgr_Skip_Partition_OMAP_boot.h"

#include "BBSchemeRegistry.h"

BB_SCHEME_REGISTER_UNIT(BBMgr_SkipMPF_OMAP, BBMgr_Skip_Partition_OMAP_boot, 31, 0x78, "Skip with Partition style")

const SkipPartitionStyle BBMgr_SkipMPF_OMAP::kStyle = {
    "BBMgr_SkipMPF_OMAP",
    "bbm\\BBMgr_Skip_Partition_OMAP_boot",
    16,
    false,
    false,
    1,  // partition 0 is needed; it is not part of the reserve step
    false,
    false,
    true,
};
