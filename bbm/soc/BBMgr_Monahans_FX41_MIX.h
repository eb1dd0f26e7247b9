// "Monahans_FX41_MIX": a device of 2048-byte pages split in two areas, each
// laid out by another registered scheme that this one builds, owns and
// routes to:
//
//   logical 0 ... M-1          front area, "Monahans BBM" over the whole
//                              device (its relocation table on block 0, its
//                              pool of R blocks at the top)
//   logical M ... F+M-1        "Datalight FlashFX Pro 4.1" over the view of
//                              dev - R - M blocks; its block b - M, shifted
//                              up by M; F+M-2, F+M-1 are its BMP blocks
//   dev-R ... dev-1            the front area's pool
//
// Page 0 of the two BMP blocks gets the file-system header in spare bytes
// 0-7: FF FF 8A 0C 13 0F BB BB. Image pages of both areas come from the
// front-area scheme.
#pragma once
#include <cstdint>

#include "BadBlockMgr.h"

class BBMgr_Monahans_FX41_MIX : public BadBlockMgr {
public:
    static constexpr unsigned long kFrontId = 0x6C;
    static constexpr unsigned long kFileSystemId = 0xD2;
    static constexpr std::uint32_t kDefaultFrontBlocks = 6;
    static constexpr std::uint32_t kMainBytes = 2048;   // the only main area served
    static constexpr std::uint32_t kHeaderAt = 0;       // offset in the spare area
    static constexpr std::uint8_t kHeader[8] = {0xFF, 0xFF, 0x8A, 0x0C, 0x13, 0x0F, 0xBB, 0xBB};

    using BadBlockMgr::BadBlockMgr;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Monahans_FX41_MIX>(params); }
    // Another registered scheme by its unique ID (553 when there is none or
    // it cannot be built); the job log names it.
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params, int id);

    void Initialize() override;
    void BlockNumTranslate(unsigned long logical, unsigned long* physical) override;
    std::uint32_t NumBlocksProgGet() override;
    std::uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
    int PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                    ImagePageInfo& window) override;
    int ReportBadBlock(unsigned short socket_mask, unsigned long block) override;
    void NewDevicesNotify() override;
    bool BadBlocksReadNotify() override;
    bool QueryExpOnChipECCState(int block) override;
    ~BBMgr_Monahans_FX41_MIX() override;

private:
    // The parameters of a view of dev_blocks device and img_blocks image
    // blocks, everything else as this scheme's own.
    BB_SCHEME_PARAMS View(std::uint32_t dev_blocks, std::uint32_t img_blocks) const;
    // F + M: the end of the file-system area in this scheme's numbering.
    std::uint32_t FileSystemEnd();
    // 32 "not intialized" until Initialize has built both schemes.
    void NeedBuilt() const;

    BadBlockMgr* m_front = nullptr;        // "Monahans BBM", whole device
    BadBlockMgr* m_fileSystem = nullptr;   // "Datalight FlashFX Pro 4.1", the view
    std::uint32_t m_dwFrontBlocks = kDefaultFrontBlocks;   // M
    std::uint32_t m_dwReserved = kDefaultFrontBlocks - 1;  // R
};
