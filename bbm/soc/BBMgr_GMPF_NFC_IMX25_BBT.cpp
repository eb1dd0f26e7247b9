#include "BBMgr_GMPF_NFC_IMX25_BBT.h"

#include "BBSchemeRegistry.h"
#include "ose.h"

BB_SCHEME_REGISTER(BBMgr_GMPF_NFC_IMX25_BBT, 113, 0xFC, "Generic MPF NFC IMX25 BBT")

namespace {
const char* const kShortagePart = "Not enough blocks in part %d on DUT%d \n";
}

const PartitionLayout BBMgr_GMPF_NFC_IMX25_BBT::kLayout = {"QMP Partition", kPartitions, kShortagePart};

const ImxMpfStyle BBMgr_GMPF_NFC_IMX25_BBT::kStyle = {
    nullptr,
    "Partition length exceeds part size.",
    kShortagePart,
    "Too many bad (%d) blocks in part %d on DUT%d",
    4,
    false,
    false,
    true,
    true,
    ImxMpfStyle::Code::ReedSolomon,
    ImxMpfStyle::Marks::Imx25,
};

BBMgr_GMPF_NFC_IMX25_BBT::~BBMgr_GMPF_NFC_IMX25_BBT() { dbgprintf("BBMgr_GMPF_NFC_IMX25_BBT: dtor\n"); }
