#include "BBMgr_ICERA_4bitECC.h"

#include "BBSchemeRegistry.h"
#include "IceraCodes.h"
#include "PageBytes.h"
#include "ose.h"

BB_SCHEME_REGISTER(BBMgr_ICERA_4bitECC, 100, 0xF0, "BBM ICERA 4bit ECC")

namespace {
constexpr std::uint32_t kLastBootBlockAt = 56;
// The last chunk stops short of its own parity.
constexpr std::uint32_t kLastChunkBytes = 520;
constexpr std::uint32_t kParityHighAt = 4;
}  // namespace

BBMgr_ICERA_4bitECC::~BBMgr_ICERA_4bitECC() { dbgprintf("BBMgr_ICERA_4bitECC: dtor\n"); }

void BBMgr_ICERA_4bitECC::CodeChunks(std::uint8_t* page) const
{
    const std::uint32_t n = ChunkCount();
    for (std::uint32_t i = 0; i < n; ++i) {
        std::uint32_t parity[2];
        codes::CalculateParity(page + kChunkBytes * i, i + 1 == n ? kLastChunkBytes : kChunkBytes, parity);
        std::uint8_t* at = page + m_mainarea_sz_bytes + kCodeAt + kCodeStride * i;
        PutLe32(at, parity[0]);
        PutLe32(at + kParityHighAt, parity[1]);
    }
}

void BBMgr_ICERA_4bitECC::PutExtraHeaderFields(std::uint8_t* page, int lane)
{
    unsigned long phys[MAX_SOCKET_NUM];
    BootBlockTranslate(HeaderCopies() + std::uint64_t{4} * BootCopyBlocks() - 1, phys);
    PutLe32(page + kLastBootBlockAt, static_cast<std::uint32_t>(phys[lane]));
}
