// "Multi bad block scheme multi partition style" (0xF3): partitions 0 to
// B0 ("ALG_MBBS: BBS 0 partition", default 0) in place, B0 + 1 to B1
// ("ALG_MBBS: BBS 1 partition", default 1) in aligned pairs, the rest
// skipped; one mark code per spare byte from the mark trio.
#pragma once
#include "MbbsPartitionBase.h"

class BBMgr_MBBS_MPF : public MbbsPartitionBase {
public:
    template <class... Args>
    explicit BBMgr_MBBS_MPF(Args... args) : MbbsPartitionBase("bbm\\BBMgr_MBBS_MPF", args...)
    {
    }

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_MBBS_MPF>(params); }

    ~BBMgr_MBBS_MPF() override;

    void Initialize() override;
    int PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                    ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;
    bool HasSpecialBBmark() override;
    unsigned short* GetSpecialBBmark() override;

    // Rebuilds every lane's map; true when a report left no socket.
    bool MapBlocks();

private:
    unsigned short* m_pwSpecialBBmark = nullptr;
};
