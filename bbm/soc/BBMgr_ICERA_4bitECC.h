// "BBM ICERA 4bit ECC": the Icera boot layout with 52 parity bits per chunk
// of the header and bitmap pages (spare bytes 8 + 16j .. 15 + 16j: bits
// 0-31, then bits 32-51, each a little-endian 32-bit value; the last chunk
// is 520 bytes long) and one more header field, bytes 56-59: the physical
// block of the last block of boot code copy 3.
#pragma once
#include "IceraBootBase.h"

class BBMgr_ICERA_4bitECC : public IceraBootBase {
public:
    using IceraBootBase::IceraBootBase;
    ~BBMgr_ICERA_4bitECC() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_ICERA_4bitECC>(params); }

protected:
    const char* ClassName() const override { return "BBMgr_ICERA_4bitECC"; }
    const char* SourceName() const override { return "bbm\\BBMgr_ICERA_4bitECC"; }
    std::uint32_t ChunkCodeBytes() const override { return 8; }
    void CodeChunks(std::uint8_t* page) const override;
    void PutExtraHeaderFields(std::uint8_t* page, int lane) override;
};
