// "Qualcomm MSM6100 EFS style": the EFS layout (QualcommEfsBase) with the
// code partition's bad blocks absorbed by the padding: a lane whose device
// FS start block is bad, or with more bad blocks at or below it than
// padding blocks, fails.
#pragma once
#include "QualcommEfsBase.h"

class BBMgr_QualcommEFS : public QualcommEfsBase {
public:
    using QualcommEfsBase::QualcommEfsBase;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_QualcommEFS>(params); }

    ~BBMgr_QualcommEFS() override;

    bool BadBlocksReadNotify() override;

    void MapBlocks() { MapLanes(false); }
};
