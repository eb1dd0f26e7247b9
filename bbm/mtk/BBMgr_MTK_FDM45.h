// "MTK NAND FDM 4.5": the MTK layout with a window size per code
// partition, the ECC2 spare layout ("Version" 2) and, with bit 0 of
// "Feature set" clear, a three-page partition header and fixed physical
// windows for the later code partitions.
#pragma once
#include "MtkSchemeBase.h"
#include "ose.h"

class BBMgr_MTK_FDM45 : public MtkSchemeBase {
public:
    // The fourteen scheme constructor values of BadBlockMgr, unchanged.
    template <class... Args>
    explicit BBMgr_MTK_FDM45(Args... args) : MtkSchemeBase(Form::Fdm45, args...)
    {
        dbgprintf("BBMgr_MTK_FDM45: ctor\n");
    }
    ~BBMgr_MTK_FDM45() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_MTK_FDM45>(params); }

    // MTK ECC2: 3 bytes of 256, 2 bytes of 8.
    static void make_ecc_256_ECC2(unsigned char* ecc, const unsigned char* data);
    static void make_ecc_8_ECC2(unsigned char* ecc, const unsigned char* data);
};
