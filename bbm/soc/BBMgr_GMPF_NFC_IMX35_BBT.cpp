#include "BBMgr_GMPF_NFC_IMX35_BBT.h"

#include "BBSchemeRegistry.h"
#include "ose.h"

BB_SCHEME_REGISTER(BBMgr_GMPF_NFC_IMX35_BBT, 85, 0xDC, "Generic MPF NFC BBT ECC")

const PartitionLayout BBMgr_GMPF_NFC_IMX35_BBT::kLayout = {"QMP Partition", kPartitions, PartitionCore::kShortageDut};

const ImxMpfStyle BBMgr_GMPF_NFC_IMX35_BBT::kStyle =
    Imx35Style("BBMgr_GMPF_NFC_BBT_ECC was built on %s %s    Bbt-P?:%d dbg:%d", ImxMpfStyle::Code::ReedSolomon);

BBMgr_GMPF_NFC_IMX35_BBT::~BBMgr_GMPF_NFC_IMX35_BBT() { dbgprintf("BBMgr_GMPF_NFC_IMX35_BBT: dtor\n"); }
