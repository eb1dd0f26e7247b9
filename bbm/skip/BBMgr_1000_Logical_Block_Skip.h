// "1000 Logical Block Skip": zone 0 holds 1001 logical blocks, every zone may
// have at most 22 bad blocks, and the "Bad Block Marker Offset" option moves
// the factory mark of 2048-word pages to spare word 53.
#pragma once
#include "BBMgr_ZoneSkip.h"

class BBMgr_1000_Logical_Block_Skip : public BBMgr_ZoneSkip {
public:
    static const ZoneSkipStyle kStyle;
    static constexpr std::uint32_t kZoneBadMax = 22;

    // The fourteen constructor values of BadBlockMgr, in their order.
    template <class... Args>
    explicit BBMgr_1000_Logical_Block_Skip(Args... args) : BBMgr_ZoneSkip(kStyle, args...)
    {
        SetZones();
        ReadMarkerOffsetOption();
    }

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params)
    {
        return ConstructScheme<BBMgr_1000_Logical_Block_Skip>(params);
    }

protected:
    unsigned ZoneLimitCheck(bool* noneLeft) override;

private:
    // "Bad Block Marker Offset" 1 moves the mark of 2048-word pages to
    // spare word 53; on other pages it is refused.
    void ReadMarkerOffsetOption();
};
