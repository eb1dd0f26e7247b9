// "MTK File Trans format": the MTK code and file-system layout with the
// MTK Hamming code and the 16-bit spare sum on every page it builds.
#pragma once
#include "MtkSchemeBase.h"
#include "ose.h"

class BBMgr_MTK : public MtkSchemeBase {
public:
    // The fourteen scheme constructor values of BadBlockMgr, unchanged.
    template <class... Args>
    explicit BBMgr_MTK(Args... args) : MtkSchemeBase(Form::FileTrans, args...)
    {
        dbgprintf("BBMgr_MTK: ctor\n");
    }
    ~BBMgr_MTK() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_MTK>(params); }

    // The 4-byte MTK Hamming code of 512 bytes.
    static void GetECCVal(const unsigned char* data, unsigned char* ecc);
};
