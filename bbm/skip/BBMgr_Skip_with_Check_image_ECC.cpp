#include "BBMgr_Skip_with_Check_image_ECC.h"

#include "BBSchemeRegistry.h"
#include "ose.h"

BB_SCHEME_REGISTER(BBMgr_Skip_with_Check_image_ECC, 111, 0xFE, "Skip with Check image ECC")

BBMgr_Skip_with_Check_image_ECC::~BBMgr_Skip_with_Check_image_ECC()
{
    dbgprintf("BBMgr_Skip_with_Check_image_ECC: dtor\n");
}

void BBMgr_Skip_with_Check_image_ECC::BlockNumTranslate(unsigned long logical, unsigned long* physical,
                                                        unsigned long start)
{
    if (logical == 0) {
        for (int i = 0; i < MAX_SOCKET_NUM; ++i) physical[i] = 0;
        return;
    }
    // A bad block 0 still counts as a skipped block for the others.
    BBMgr_Skip::BlockNumTranslate(logical, physical, start);
}

bool BBMgr_Skip_with_Check_image_ECC::NeedBBMStyleErase() { return true; }

// Block 0 carries the image's own error correction: a bad block 0 fails
// no socket; the other checks after detection are the framework's.
bool BBMgr_Skip_with_Check_image_ECC::BadBlocksReadNotify() { return CheckDetectedBadBlocks(true); }
