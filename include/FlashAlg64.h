// The image-paging interface, its image window and the 64-bit flash
// algorithm class the NAND engine derives from.
#pragma once
#include <cstdint>

#include "FlashAlg.h"

#define FLASHALG64_SRC "include\\FlashAlg64"

// The host's description of the image window of one job step.
struct ImagePageInfo {
    unsigned char* beg_data_p;      // first byte of the window in memory
    std::uintptr_t last_data_p;     // last valid address of the window
    std::uint32_t img_offset_lo;    // image offset of beg_data_p, low word
    std::uint32_t first_block;      // first logical block of the step
    std::uint32_t num_blocks;       // blocks in the step
    std::uint8_t flag0;             // host flag fields, not read by the module
    std::uint8_t flag1;
    std::uint16_t flag2;
    std::uint16_t flag3;
    std::uint8_t flag4;
    std::uint32_t img_offset_hi;    // image offset, high word
    std::uint32_t img_kind;         // 4: streamable image; 1: window built by the engine
    std::uint64_t seek_pos;         // stream position; all ones: none

    std::uint64_t ImageOffset() const
    {
        return (static_cast<std::uint64_t>(img_offset_hi) << 32) | img_offset_lo;
    }
};

constexpr std::uint32_t IMG_KIND_ENGINE = 1;
constexpr std::uint32_t IMG_KIND_STREAM = 4;
constexpr std::uint64_t SEEK_POS_NONE = ~static_cast<std::uint64_t>(0);

class AlgImagePaging {
public:
    virtual ~AlgImagePaging() = default;
    virtual int Program(ImagePageInfo& window) = 0;
    virtual int Verify(ImagePageInfo& window) = 0;
    virtual int VerifySecProt() = 0;
    virtual int Read(ImagePageInfo& window) = 0;
    virtual bool IsSupported(AlgorithmTypes::ALG_SUPPORT_QUERY_E query, void** out)
    {
        if (out) *out = nullptr;
        return query == AlgorithmTypes::ALG_SUPPORT_PAGING;
    }
};

struct DEVSECTORGROUPS;
struct DEVPARMS_64;

class Alg64 {
public:
    virtual DEVSECTORGROUPS* GetDevSectorGroups() { return m_pSectorGroups; }
    virtual DEVPARMS_64* GetDevParms64() { return m_pDevParms64; }
    virtual ~Alg64() = default;

protected:
    DEVSECTORGROUPS* m_pSectorGroups = nullptr;
    DEVPARMS_64* m_pDevParms64 = nullptr;
};

class FlashAlg64 : public AlgImagePaging, public FlashAlg, public Alg64 {
public:
    FlashAlg64(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors)
        : FlashAlg(parms, pins, sectors)
    {
    }

    // The parameterless forms keep FlashAlg's defaults.
    using FlashAlg::Program;
    using FlashAlg::Read;
    using FlashAlg::Verify;

    int PowerUp() override { NotProvided(FLASHALG64_SRC, __LINE__); }
    int PowerDown() override { NotProvided(FLASHALG64_SRC, __LINE__); }
    int IDCheck() override { NotProvided(FLASHALG64_SRC, __LINE__); }
    int BlankCheck() override { NotProvided(FLASHALG64_SRC, __LINE__); }
    int Erase() override { NotProvided(FLASHALG64_SRC, __LINE__); }
    int Protect() override { NotProvided(FLASHALG64_SRC, __LINE__); }

    int Program(ImagePageInfo&) override { NotProvided(FLASHALG64_SRC, __LINE__); }
    int Verify(ImagePageInfo&) override { NotProvided(FLASHALG64_SRC, __LINE__); }
    int VerifySecProt() override { NotProvided(FLASHALG64_SRC, __LINE__); }
    int Read(ImagePageInfo&) override { NotProvided(FLASHALG64_SRC, __LINE__); }
    virtual int ReadSecProt() { NotProvided(FLASHALG64_SRC, __LINE__); }

    // The host holds this view of the object.
    HXAlgorithm* HostInterface() { return this; }
};
