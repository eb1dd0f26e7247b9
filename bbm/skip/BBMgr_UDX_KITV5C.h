// "UDX File System for KITV5C": plain skipping of bad blocks on every lane,
// in the job or not, with page data straight from the image, for a file
// system whose blocks 0 (MBBS) and 1 (IFBS) hold its management data: a
// socket with either of them bad is failed. Factory marks are looked for in
// the low bytes of spare words 0, 1 and 5.
#pragma once
#include "SkipSchemeBase.h"
#include "SpecialMark.h"

class BBMgr_UDX_KITV5C : public SkipSchemeBase {
public:
    using SkipSchemeBase::SkipSchemeBase;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_UDX_KITV5C>(params); }

    void Initialize() override;
    bool BadBlocksReadNotify() override;
    bool HasSpecialBBmark() override;
    unsigned short* GetSpecialBBmark() override;
    ~BBMgr_UDX_KITV5C() override;

    // Codes per spare word: low byte of words 0, 1 and 5; end.
    static constexpr unsigned short kMarkCodes[7] = {specialmark::kLowByte, specialmark::kLowByte,
                                                     specialmark::kNoMark,  specialmark::kNoMark,
                                                     specialmark::kNoMark,  specialmark::kLowByte,
                                                     specialmark::kEnd};
    static constexpr std::size_t kMarkArrayBytes = 18;

private:
    unsigned short* m_special_bbmark = nullptr;
};
