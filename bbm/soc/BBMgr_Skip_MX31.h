// "Skip_MX31": the i.MX31 boot layout (ImxBootSkip.h) on pages of 2048 + 64
// bytes. The table is eight pages; each of their four 528-byte NFC sectors
// carries the i.MX31 NFC Hamming codes of its data and of its first three
// spare bytes, recomputed per lane after the block numbers are patched.
#pragma once
#include "ImxBootSkip.h"

class BBMgr_Skip_MX31 : public ImxBootSkipBase {
public:
    static constexpr ImxBootLayout kLayout = {"bbm\\BBMgr_Skip_MX31", "Skip_MX31", 2048, 64, 8,
                                              boottable::kSpare16, true};

    // The fourteen constructor arguments of BadBlockMgr, passed on; then
    // "Bad Block Marker Offset" read.
    template <class... Args>
    explicit BBMgr_Skip_MX31(Args... args) : ImxBootSkipBase(kLayout, args...)
    {
        ReadSettings();
    }
    ~BBMgr_Skip_MX31() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Skip_MX31>(params); }

protected:
    void PatchLaneTable(int lane, std::uint8_t* copy) override;

private:
    void ReadSettings();
};
