// The FlashFX "dBBM5.00" design: the image one to one, a reserved area of
// R blocks at the device's top whose good blocks replace the bad user
// blocks counting down from the top, and per lane a header programmed in
// place of one logical block of the image onto one of the two top-most
// good blocks (the other one is recorded in the header).
//
// Header (H = 48 + 4 x (R + 2) bytes, little-endian, 0xFF where unwritten;
// on a 16-bit bus every byte pair is exchanged):
//
//   0   "dBBM5.00"              24  N - (R + 2)       (32 bits)
//   8   serial number (32)      28  R + 2             (32 bits)
//   12  12 (32)                 32  1                 (32 bits)
//   16  pages per block (16)    36  recorded header block (24 bits)
//   18  log2 of main bytes      39  zeros up to 43
//   19  0                       44  CRC-32 of bytes 0 .. H - 1 (44-47 as 0)
//   20  R + 2 (16)              48  slot k = 1 .. R + 2 at 44 + 4k: block N - k
//   22  0 (16)
//
// A slot holds the bad block its block replaces (a bad reserved block its
// own number), the two header blocks their own number plus 0x10000000.
#pragma once
#include <cstdint>
#include <vector>

#include "BadBlockMgr.h"

class FlashFxHeaderBase : public BadBlockMgr {
public:
    // What tells the schemes of the design apart.
    struct Style {
        std::uint32_t headerFromEnd;   // the header's logical block is I - this
        bool receiverOnTop;            // the top-most good block receives the header
        std::uint32_t reservedPer1024; // R's default per 1024 blocks
    };

    void BlockNumTranslate(unsigned long logical, unsigned long* physical) override;
    std::uint32_t NumBlocksProgGet() override { return m_img_blocks; }
    std::uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
    // The image page with the header over its main area, per lane.
    int PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                    ImagePageInfo& window) override;
    void NewImageDataNotify() override {}
    // The framework's checks, the header blocks and replacements, then the
    // headers.
    bool BadBlocksReadNotify() override;

    // Builds the four headers; true only when a header buffer is missing.
    virtual bool BMPBufferGenerate();

    // What the tests look at.
    std::uint32_t HeaderSize() const { return m_header_size; }
    std::uint32_t HeaderBlockNext(int lane) const { return m_HeaderPhyBlockNext[lane]; }
    std::uint32_t HeaderBlock(int lane) const { return m_HeaderPhyBlock[lane]; }
    const unsigned char* Header(int lane) const { return m_header[lane].data(); }

protected:
    FlashFxHeaderBase(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                      unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                      FlashProgAPI* flashapi_p, unsigned char dev_word_bits, unsigned long die_start_addr,
                      unsigned long die_img_start_addr, unsigned long die_end_addr, unsigned long die_img_end_addr,
                      unsigned long dev_max_img_size, unsigned long bb_mark_offset, const char* src, Style style);

    // ---- Initialize steps ----
    // R ("BB: max allowed" below N) and the serial number, with their
    // debug lines; the image checks.
    void ReadSizes();
    // H and the buffers (after the framework's Initialize).
    void AllocateHeaders();
    // The job-log lines and the selection of the header block.
    void LogAndSelect();

    std::uint32_t HeaderLogical() const { return m_img_blocks - m_style.headerFromEnd; }
    // Pages 0 .. H / main bytes of the header block.
    bool IsHeaderPage(unsigned long block, unsigned long page) const
    {
        return block == HeaderLogical() && page <= m_header_size / m_mainarea_sz_bytes;
    }
    // The spare signature the controllers look for.
    static constexpr unsigned char kSpareSignature[4] = {0x42, 0x64, 0xD9, 0x12};
    static constexpr unsigned kSectorBytes = 512;
    static constexpr unsigned kSectorEccBytes = 3;
    std::uint32_t Sectors() const { return m_mainarea_sz_bytes / kSectorBytes; }
    // Per 512-byte sector i of the main area the complemented bytes 0-7,
    // 8-15 and 16-23 of its controller code at spare byte at + 3i.
    void PutSectorSwEcc(unsigned char* page, std::uint32_t at) const;
    void Log(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    [[noreturn]] void Fail(int code, int line, const char* text) const;

    const char* m_src;
    Style m_style;
    std::uint32_t m_header_size = 0;
    std::uint32_t m_ReservedAreaBlocks = 0;
    std::uint32_t m_serial = 0;
    std::uint32_t m_HeaderPhyBlockNext[MAX_SOCKET_NUM];
    std::uint32_t m_HeaderPhyBlock[MAX_SOCKET_NUM];

private:
    // The block below `from` (inclusive) that no listed block of the lane
    // equals, by passes over the list; false when it passes `floor`.
    bool SearchHeaderBlock(int lane, std::uint32_t from, std::uint32_t floor, std::uint32_t& block) const;
    // Both header blocks and the replacements of a lane; false when the
    // lane failed (its report sent, `noneLeft` set when none is left).
    bool PlanLane(int lane, bool& noneLeft);
    bool FailLane(int lane, const char* fmt, bool& noneLeft);
    void BuildHeader(int lane);

    std::vector<unsigned char> m_header[MAX_SOCKET_NUM];
    std::vector<unsigned char> m_page[MAX_SOCKET_NUM];
};
