// The VOR no-map boot-area schemes: only a boot area of A blocks at the
// start of the device is programmed, and the bad blocks of its user part
// are replaced from a reserve of V blocks at its top, without any table on
// the device: the target's boot code finds the replacements by the same
// rule.
//
//   block 0 ........ A-V-1 | A-V ........ A-1 | A ... device end
//   user area (logical)    | reserve          | never programmed
//
// The k-th bad user block of a socket (ascending) gets the (k+1)-th good
// block counted down from A - 1. A and V come from the device's page
// geometry (kBootAreas); a geometry not listed, or a device smaller than
// its boot area, is refused at construction.
//
// The schemes differ only in how many bad blocks a socket may have:
// VorNoMapStyle says which check applies. VorNoMapScheme adds no virtual
// slot and writes no destructor line, so each scheme keeps the slots and
// the trace of a class derived from BadBlockMgr directly.
#pragma once
#include <cstdint>

#include "BadBlockMgr.h"

struct VorBootArea {
    std::uint32_t mainWords;      // main-area words per page
    std::uint32_t pagesPerBlock;
    std::uint32_t blocks;         // A
    std::uint32_t reserve;        // V
};

inline constexpr VorBootArea kVorBootAreas[] = {
    {512, 32, 1024, 32},
    {2048, 64, 512, 32},
    {4096, 64, 256, 16},
};

struct VorNoMapStyle {
    // false: every listed block counts against V; true: the listed blocks of
    // the boot area count against the allowed-count setting (default V).
    bool bootAreaLimit;
};

class VorNoMapScheme : public BadBlockMgr {
public:
    static constexpr const char* kAllowedSetting = "# of Allowable Bad Blocks in Boot Area";

    template <class... Args>
    explicit VorNoMapScheme(const VorNoMapStyle& style, Args... args) : BadBlockMgr(args...), m_style(style)
    {
        SetUp();
    }
    ~VorNoMapScheme() override;

    void Initialize() override;
    bool BadBlocksReadNotify() override;
    std::uint32_t NumBlocksProgGet() override;
    std::uint32_t NumBlocksReadGet() override;
    void BlockNumTranslate(unsigned long logical, unsigned long* physical) override;

private:
    // The boot area of the geometry and the four maps; raises 40 for a
    // device it cannot serve.
    void SetUp();
    void FreeMaps();
    // True when the lane has more bad blocks than its style allows (its
    // line posted and the lane reported); *noneLeft when the report left
    // no socket.
    bool LaneOverLimit(int lane, bool* noneLeft);
    // Entry j = physical block of logical block j. A lane out of the job
    // keeps identity entries where its reserve ran out; a lane in it ends
    // the job with 40.
    void BuildMap(int lane, bool inJob);

    const VorNoMapStyle& m_style;
    std::uint32_t m_dwBootBlocks = 0;     // A
    std::uint32_t m_dwReserveBlocks = 0;  // V
    std::uint32_t m_dwAllowedBad = 0;     // bootAreaLimit only
    std::uint32_t* m_map[MAX_SOCKET_NUM] = {};
};
