// "Skip with Check image ECC": the plain skip layout, except that logical
// block 0 always lies on physical block 0, bad or not (the image carries its
// own error correction there), so a bad block 0 fails no socket; erase only
// touches the blocks the layout uses.
#pragma once
#include "BBMgr_Skip.h"

class BBMgr_Skip_with_Check_image_ECC : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params)
    {
        return ConstructScheme<BBMgr_Skip_with_Check_image_ECC>(params);
    }

    bool BadBlocksReadNotify() override;
    bool NeedBBMStyleErase() override;
    void BlockNumTranslate(unsigned long logical, unsigned long* physical, unsigned long start) override;
    using BBMgr_Skip::BlockNumTranslate;
    ~BBMgr_Skip_with_Check_image_ECC() override;
};
