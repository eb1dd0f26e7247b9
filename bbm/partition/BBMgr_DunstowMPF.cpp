/*
 * Registers the scheme and supplies the style record that its constructor hands to QmpCopyScheme.
 */
#include "BBMgr_DunstowMPF.h"

#include "BBSchemeRegistry.h"

BB_SCHEME_REGISTER(BBMgr_DunstowMPF, 68, 0xBE, "Dunstow Multiple Partition style")

const QmpCopyStyle BBMgr_DunstowMPF::kStyle = {"BBMgr_DunstowMPF", "bbm\\BBMgr_DunstowMPF", "QMP Partition",
    PartitionCore::kShortageDut, false, QmpCopyStyle::kFixed64, QmpCopyStyle::kAlways};
