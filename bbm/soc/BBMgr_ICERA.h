// "BBM ICERA": the Icera boot layout with a 2-byte code per 528-byte
// chunk of the header and bitmap pages, low byte first at spare bytes
// 8 + 16j and 9 + 16j.
#pragma once
#include "IceraBootBase.h"

class BBMgr_ICERA : public IceraBootBase {
public:
    using IceraBootBase::IceraBootBase;
    ~BBMgr_ICERA() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_ICERA>(params); }

protected:
    const char* ClassName() const override { return "BBMgr_ICERA"; }
    const char* SourceName() const override { return "bbm\\BBMgr_ICERA"; }
    std::uint32_t ChunkCodeBytes() const override { return 2; }
    void CodeChunks(std::uint8_t* page) const override;
};
