// "Marvell File System" (0x69):
// The QMP layout with its 7-entry mark array (factory marks in spare words
// 0 and 5); the blocks after partition 16's data stay selected, a lane
// without a block there gets no data, and the selection is committed once.
#pragma once
#include "QmpCopyScheme.h"

class BBMgr_Marvell : public QmpCopyScheme {
public:
    static const QmpCopyStyle kStyle;

    // The fourteen constructor values of BadBlockMgr, in their order.
    template <class... Args>
    explicit BBMgr_Marvell(Args... args) : QmpCopyScheme(kStyle, args...)
    {
    }

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Marvell>(params); }
};
