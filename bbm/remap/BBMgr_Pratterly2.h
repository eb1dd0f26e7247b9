// "Pratterly2" (0x33): three language regions of 398 blocks below a final
// area of 330 blocks; the small regions are seven of 2 blocks and one of 3
// from block 65, and the address table of image block 79 moves into the
// third block of the 3-block region (logical 81), its codes into block 80.
#pragma once
#include "Pratterly2SchemeBase.h"

class BBMgr_Pratterly2 : public Pratterly2SchemeBase {
public:
    // The scheme parameters, passed on with this layout.
    template <class... Params>
    explicit BBMgr_Pratterly2(Params... params) : Pratterly2SchemeBase(kLayout, kLanguages, params...)
    {
    }

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Pratterly2>(params); }

    static const pratterly2::Layout kLayout;
    static constexpr std::uint32_t kLanguages = 3;
};
