// "Qualcomm MSM6100 style": exactly the skip layout. Its own class because
// the partition schemes of several families derive from it; it adds no data
// and only silences the image-data notification.
#pragma once
#include "BBMgr_Skip.h"

class BBMgr_Qualcomm : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Qualcomm>(params); }

    ~BBMgr_Qualcomm() override;

    void NewImageDataNotify() override;
};
