// The FlashFX 3.0 block-map (BMP) design: the image one to one on the user
// area, a reserved area (RBA) of R blocks at the device's top whose good
// blocks replace the bad user blocks, and two BMP blocks inside the RBA
// whose page 0 is the BMP page (copy 0 on the lower block, copy 1 on the
// one above). Logical blocks UBA size and UBA size + 1 are the BMP blocks.
//
// BMP page (little-endian byte image; on a 16-bit bus every byte pair is
// exchanged, so the device holds the same 16-bit values):
//
//   0   signature DB C0 95 77 7A 5C F7 2C
//   8   user blocks, bit 31 odd parity (32 bits)   16  the same again
//   12  block size code, bit 15 odd parity (16)    20  the same again
//   14  copy flag: 0x0000 copy 0, 0xFFFF copy 1
//   22  512 for main areas up to 512 bytes, else 2048
//   24  FF FF
//   26  reserved blocks, bit 15 odd parity (16)    28  the same again
//   30  FF FF
//   32  the lane's block map, entry k (32 bits) for block top - k
//   spare area all 0xFF
//
// A scheme of the design builds its lanes' maps and pages in
// BMPBufferGenerate; this base holds the areas, the buffers, the
// translation, the page hand-out, the page writer and the fit checks.
#pragma once
#include <cstdint>
#include <vector>

#include "BadBlockMgr.h"

class FlashFxBmpBase : public BadBlockMgr {
public:
    // Block-map entry values.
    static constexpr std::uint32_t kMapFree = 0xFFFFFFFFu;
    static constexpr std::uint32_t kMapBad = 0x7FFFFFFEu;
    static constexpr std::uint32_t kMapBmp = 0x7FFFFFFFu;
    static constexpr std::uint32_t kMapReplaces = 0x80000000u;   // + the bad user block

    void BlockNumTranslate(unsigned long logical, unsigned long* physical) override;
    std::uint32_t NumBlocksProgGet() override { return m_uba_size + 2; }
    std::uint32_t NumBlocksReadGet() override { return m_uba_size; }
    unsigned long NumWordsProgPerPageGet(unsigned long block, unsigned long page) override;
    unsigned long NumWordsReadPerPageGet(unsigned long block, unsigned long page) override;
    int PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                    ImagePageInfo& window) override;
    void NewImageDataNotify() override {}
    // The framework's checks, then the lanes' maps and pages.
    bool BadBlocksReadNotify() override;
    bool HasSpecialBBmark() override { return m_dev_word_size == 2; }
    unsigned short* GetSpecialBBmark() override { return m_special; }
    ~FlashFxBmpBase() override;

    // Builds both BMP pages of every lane; true when a failure report left
    // no socket.
    virtual bool BMPBufferGenerate() = 0;

    // Gives the field odd parity (type 1) or even parity (any other type)
    // in the bit at `position`; 553 for a position outside the field.
    void InsertParityBit(unsigned short& field, int type, int position);
    void InsertParityBit(unsigned long& field, int type, int position);

    // What the tests look at.
    std::uint32_t UbaSize() const { return m_uba_size; }
    std::uint32_t LowerBmpBlock(int lane) const { return m_lower_bmp[lane]; }
    const unsigned char* BmpPage(int lane, int copy) const { return Page(lane, copy); }

protected:
    FlashFxBmpBase(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                   unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                   FlashProgAPI* flashapi_p, unsigned char dev_word_bits, unsigned long die_start_addr,
                   unsigned long die_img_start_addr, unsigned long die_end_addr, unsigned long die_img_end_addr,
                   unsigned long dev_max_img_size, unsigned long bb_mark_offset, const char* src);

    // ---- Initialize steps ----
    // The whole Initialize of the schemes with R = 24 blocks in 1024 (set
    // before the framework's, which sizes the lists for it).
    void InitializeStandard();
    // Listed counts cleared, the page buffers, the reserved and user areas
    // from m_blk_bad_max with their checks (553).
    void SetUpAreas();
    // The two BMP logical blocks switched into programming (committed).
    void SelectBmpBlocks();
    // The special mark array on a 16-bit bus.
    void OfferSpecialMark();
    void LogMaxUserData();

    // ---- building ----
    // A map scratch array from the host (553 "Malloc is not successful.").
    std::uint32_t* TakeMap();
    void GiveMap(std::uint32_t*& map);
    // The start of a lane's build: its pages refilled and the map cleared;
    // false (the lane parked) for a lane out of the job, whose
    // replacements could run out and end the job for the others.
    bool LaneToBuild(int lane, std::uint32_t* map, unsigned active);
    // Both page buffers of a lane refilled with 0x50 + 2 x lane + copy.
    void RefillLane(int lane);
    // The lane's count against the reserved area and the map: the job-log
    // line and the failure report of the first check it fails. True when
    // the lane failed; `noneLeft` set when no socket is left.
    bool LaneDoesNotFit(int lane, std::uint32_t listed, bool& noneLeft);
    // Fails a lane whose reserved area holds no two adjacent good blocks.
    bool FailNoBmpPair(int lane);
    // A lane the builder leaves alone (not in the job, or failed): no map,
    // its bad blocks kept on themselves, its pages erased bytes.
    void ParkLane(int lane);

    // The top-down rule: the BMP pair below the top (a good top block above
    // a bad one taken out with it), then replacements handed out downwards
    // from below the pair for the listed blocks from `firstReplaced` on,
    // skipping bad reserved blocks; map entries in that order (a
    // replacement as 0x80000000 + block, or with `relative` as block -
    // firstReplaced with odd parity in bit 31), never past the map. False
    // when a replacement would fall below the reserved area; `lowest` the
    // lowest replacement given.
    bool TopDownMap(int lane, std::uint32_t* map, std::uint32_t firstReplaced, bool relative, std::uint32_t& lowest);
    std::uint32_t RelativeEntry(std::uint32_t block);
    // Fails a lane whose replacements would leave the reserved area.
    bool FailReservedOverrun(int lane, std::uint32_t lowest);

    struct Header {
        std::uint32_t userBlocks;   // before its parity bit
        std::uint32_t sizeField;    // before its parity bit
        std::uint32_t reserved;     // before its parity bit
    };
    // The header of the design: N - R, the block size code, R.
    Header StandardHeader() const;
    // Both copies of a lane's page from its map, in bus order.
    void WritePages(int lane, const std::uint32_t* map, const Header& h);

    unsigned char* Page(int lane, int copy) const
    {
        return const_cast<unsigned char*>(m_store.data()) + (2 * lane + copy) * static_cast<std::size_t>(m_page_sz_bytes);
    }
    unsigned char* Blank() { return m_store.data() + 2 * MAX_SOCKET_NUM * static_cast<std::size_t>(m_page_sz_bytes); }
    bool IsBmpBlock(unsigned long block) const { return block >= m_uba_size && block < m_uba_size + 2; }
    void Log(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    [[noreturn]] void Fail(int code, int line, const char* text) const;

    const char* m_src;
    std::uint32_t m_rba_start = 0;
    std::uint32_t m_rba_count = 0;
    std::uint32_t m_uba_size = 0;
    std::uint32_t m_map_entries = 0;   // (main bytes - 32) / 4
    std::uint32_t m_top_block;   // m_dev_blocks - 1
    std::uint32_t m_lower_bmp[MAX_SOCKET_NUM] = {};
    unsigned short* m_special = nullptr;

private:
    std::vector<unsigned char> m_store;   // 2 pages per lane, then the 0xFF page
};
