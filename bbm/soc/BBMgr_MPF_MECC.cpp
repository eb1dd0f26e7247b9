#include "BBMgr_MPF_MECC.h"

#include "BBSchemeRegistry.h"
#include "ose.h"

BB_SCHEME_REGISTER(BBMgr_MPF_MECC, 110, 0xEA, "MPF MECC")

const PartitionLayout BBMgr_MPF_MECC::kLayout = {"QMP Partition", kPartitions, PartitionCore::kShortageDut};

const ImxMpfStyle BBMgr_MPF_MECC::kStyle =
    Imx35Style("BBMgr_MPF_MECC was built on %s %s    Bbt-P?:%d dbg:%d", ImxMpfStyle::Code::Mecc4);

BBMgr_MPF_MECC::~BBMgr_MPF_MECC() { dbgprintf("BBMgr_MPF_MECC: dtor\n"); }
