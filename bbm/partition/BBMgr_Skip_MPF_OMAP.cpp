#include "BBMgr_Skip_MPF_OMAP.h"

#include "BBSchemeRegistry.h"

BB_SCHEME_REGISTER(BBMgr_Skip_MPF_OMAP, 83, 0xD9, "Qualcomm Multiple Partition style")

const QmpCopyStyle BBMgr_Skip_MPF_OMAP::kStyle = {"BBMgr_Skip_MPF_OMAP", "bbm\\BBMgr_Skip_MPF_OMAP", "QMP Partition",
    PartitionCore::kShortageSkt, false, QmpCopyStyle::kByMainArea, QmpCopyStyle::kAlways};
