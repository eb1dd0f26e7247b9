// "Pratterly2" (0x41): four or five language regions at the top of the
// device ("Pratterly2 - language cnt"), no final area; the small regions
// are one of 1 block, seven of 2 and two of 4 from block 65, and the
// address tables of image blocks 80 and 84 move into the third block of
// each 4-block region (logical 82 and 86), their codes into 81 and 85.
#pragma once
#include "Pratterly2SchemeBase.h"

class BBMgr_Pratterly2_1 : public Pratterly2SchemeBase {
public:
    // The scheme parameters, passed on with this layout (the language count comes with Initialize).
    template <class... Params>
    explicit BBMgr_Pratterly2_1(Params... params) : Pratterly2SchemeBase(kLayout, 0, params...)
    {
    }

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Pratterly2_1>(params); }

    void Initialize() override;

    static const pratterly2::Layout kLayout;
    static constexpr const char* kLanguageCnt = "Pratterly2 - language cnt";
};
