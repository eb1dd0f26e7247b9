#include "BBMgr_ICERA.h"

#include "BBSchemeRegistry.h"
#include "IceraCodes.h"
#include "PageBytes.h"
#include "ose.h"

BB_SCHEME_REGISTER(BBMgr_ICERA, 50, 0x98, "BBM ICERA")

BBMgr_ICERA::~BBMgr_ICERA() { dbgprintf("BBMgr_ICERA: dtor\n"); }

void BBMgr_ICERA::CodeChunks(std::uint8_t* page) const
{
    // In order, each code zeroed before its chunk is coded: the codes of
    // the earlier chunks are data of the last one, which holds the spare.
    for (std::uint32_t j = 0; j < ChunkCount(); ++j) {
        std::uint8_t* code = page + m_mainarea_sz_bytes + kCodeAt + kCodeStride * j;
        PutLe16(code, 0);
        PutLe16(code, codes::mphalnand_ECCCalculate(page + kChunkBytes * j, kChunkBytes));
    }
}
