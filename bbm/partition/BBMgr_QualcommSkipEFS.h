// "Qualcomm MSM EFS Skip": the EFS layout with the image's gap skip-mapped
// after the code partition (still not programmed) up to the device FS
// start; a gap block left without a block is switched out of the erase
// selection. Only the padding is checked, not the FS start block.
#pragma once
#include "QualcommEfsBase.h"

class BBMgr_QualcommSkipEFS : public QualcommEfsBase {
public:
    using QualcommEfsBase::QualcommEfsBase;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_QualcommSkipEFS>(params); }

    ~BBMgr_QualcommSkipEFS() override;

    bool BadBlocksReadNotify() override;

    void MapBlocks() { MapLanes(true); }
};
