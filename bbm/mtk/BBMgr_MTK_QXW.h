// "QXW NAND Training": bad user blocks are replaced from a reserved area at
// the top of the device, and each socket gets two table blocks above it.
//
// Physical blocks (D = device blocks, S = "Bad Block Table Size"):
//
//   0 ... U-1         user blocks; a bad one takes the next good block of
//                     the replacement area, upward (U = image blocks - S - 2)
//   D-S-2 ... D-3     replacement area
//   T1, T0            the two highest good blocks: logical D-2 and D-1,
//                     both with the same pages
//
// Table pages (a copy of the image page; values little-endian):
//
//   page 0      12   u16  next unused replacement block
//   page 3      0    B bytes: bit b%8 of byte b/8 is 0 when user block b is
//                    replaced ("Bit Mask Table Size" B)
//   page 4+n    0    bytes n*H ... of the table (H = main bytes / 2): S
//                    bytes, the replaced blocks as u16 in list order, 0xFF
//                    after them
//   others           the image's page
//
// With more than 512 main words the table pages carry, per 256-byte chunk c
// of the first 2048 bytes, the odd and the even 11-bit line parity as two
// u16 at spare offset 16(c/2) + 4(c%2) + 8.
#pragma once
#include <cstdint>

#include "BadBlockMgr.h"
#include "ose.h"

class BBMgr_MTK_QXW : public BadBlockMgr {
public:
    // The fourteen scheme constructor values of BadBlockMgr, unchanged.
    template <class... Args>
    explicit BBMgr_MTK_QXW(Args... args) : BadBlockMgr(args...)
    {
        dbgprintf("BBMgr_MTK_QXW::ctor\n");
    }
    ~BBMgr_MTK_QXW() override;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_MTK_QXW>(params); }

    void Initialize() override;
    void BlockNumTranslate(unsigned long logical, unsigned long* physical) override;
    std::uint32_t NumBlocksProgGet() override;
    std::uint32_t NumBlocksReadGet() override;
    unsigned long NumWordsProgPerPageGet(unsigned long block, unsigned long page) override;
    unsigned long NumWordsReadPerPageGet(unsigned long block, unsigned long page) override;
    int PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                    ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;
    void NewImageDataNotify() override;

    // Builds every lane's replacements and tables; true when a lane failure
    // left no socket.
    virtual bool CalculateReplacementBlks();

    // The spare code of a table page (`page` its first 2048 bytes).
    static void UpdateECCLargeBlk(const unsigned char* page, unsigned char* spare);
    // Parity of the bits of a 256-byte chunk whose address has the (single)
    // mask bit set, and of those that have it clear.
    static unsigned calculate_ecc1(const unsigned char* chunk, unsigned mask);
    static unsigned calculate_ecc2(const unsigned char* chunk, unsigned mask);

private:
    void ReadSettings();
    void CheckAreas();
    void AllocateBuffers();
    void SelectBlocks();
    bool ListedBad(int lane, std::uint64_t block) const;
    // Builds one lane's assignment; false when its table overflows.
    bool AssignLane(int lane);
    void BuildTablePage(int lane, unsigned char* page, unsigned long block, unsigned long pageIndex);
    // Pages 4 + n holding the table: ceil(S / H).
    std::uint32_t TablePages() const;

    std::uint32_t m_rba_start = 0;
    std::uint32_t m_rba_count = 0;
    std::uint32_t m_uba_start = 0;
    std::uint32_t m_usBitMaskSize = 0;
    std::uint32_t m_usBBTSize = 0;
    std::uint32_t m_next_repl[MAX_SOCKET_NUM] = {};
    std::uint32_t m_T0[MAX_SOCKET_NUM] = {};
    std::uint32_t m_T1[MAX_SOCKET_NUM] = {};
    unsigned char* m_bbt_buf[MAX_SOCKET_NUM] = {};
    unsigned char* m_mask_buf[MAX_SOCKET_NUM] = {};
    unsigned char* m_page_buf[MAX_SOCKET_NUM] = {};
    std::uint32_t m_user_blocks = 0;
};
