// "Qualcomm MSM6280 EFS style": the MSM6100 EFS layout, but every bad block
// of the device, wherever it lies, counts against the padding.
#pragma once
#include "BBMgr_QualcommEFS.h"

class BBMgr_Qualcomm6280EFS : public BBMgr_QualcommEFS {
public:
    using BBMgr_QualcommEFS::BBMgr_QualcommEFS;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Qualcomm6280EFS>(params); }

    ~BBMgr_Qualcomm6280EFS() override;

    bool BadBlocksReadNotify() override;
};
