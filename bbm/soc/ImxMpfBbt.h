// The i.MX multi-partition schemes that keep the NFC flash bad-block table
// at the top of the device: up to 16 QMP partitions, each skip-mapped on
// its own, the last one laid out from its top down so that its highest
// good blocks carry the table; at power-up the bad blocks are taken from a
// table already on the devices (page 0 of blocks N - 4 .. N - 1); at
// program time page 0 of logical blocks N - 1 ("Bbt0") and N - 2 ("1tbB")
// carry each lane's own table page (ImxNfcBbt.h), with the scheme's
// sector code.
//
// One mechanism; the schemes differ only by their ImxMpfStyle: texts,
// which settings they read, how many table blocks sit at the top, the
// sector code, the mark array rule and where their trace lines go.
#pragma once
#include <cstdint>

#include "CellTable.h"
#include "ImxPartitionScheme.h"

struct ImxMpfStyle {
    enum class Code { ReedSolomon, Mecc4 };
    enum class Marks {
        Imx35,  // factory mark in byte 0 (byte 5 on 512-byte pages), the "Special BB Mark" trio
        Imx25,  // factory mark at the default position and at "Bad Block Marker Offset"
    };

    // "<name> was built on %s %s    Bbt-P?:%d dbg:%d"; null: the scheme
    // reads neither "BBT Enabled" nor "Debug Messages in Eventlog" (E = 0,
    // D = 0) and logs no such line.
    const char* builtLine;
    const char* lengthText;    // a partition's length above its size
    const char* shortageLine;  // "Not enough blocks in ... %d on DUT%d \n"
    const char* tooManyLine;   // "Too many bad (%d) blocks in ... %d on DUT%d"
    // Logical blocks placed on the highest good blocks of the last
    // partition: 0 = every switched-in block of it, else this many from
    // its End down (the i.MX25 table area), each at most this many blocks
    // below its own number.
    std::uint32_t topBlocks;
    bool preProgram;      // block N - 1 is programmed before the others
    bool logMaps;         // partition table and mapping lines after detection
    bool blankTablePages; // pages 1 and up of the table blocks programmed 0xFF
    bool ownBlockBack;    // a table marking its own block switches that block back in (else N - 1)
    Code code;
    Marks marks;
};

class ImxMpfBbt : public ImxPartitionScheme {
public:
    static constexpr std::uint32_t kPartitions = 16;
    static constexpr std::size_t kMarkEntries = 64;
    static constexpr int kTablePages = 4;  // blocks N - 4 .. N - 1 searched at power-up
    static constexpr std::uint64_t kMixedReport = 0x4242;
    static constexpr std::uint64_t kPlaceReport = 0x4444;

    // The i.MX35 style with its own built line and sector code.
    static ImxMpfStyle Imx35Style(const char* builtLine, ImxMpfStyle::Code code)
    {
        return {builtLine,
                "Partition length exceeds partition size.",
                PartitionCore::kShortageDut,
                "Too many bad (%d) blocks in partition %d on DUT%d",
                0,
                true,
                true,
                false,
                false,
                code,
                ImxMpfStyle::Marks::Imx35};
    }

    template <class... Args>
    ImxMpfBbt(const ImxMpfStyle& style, const PartitionLayout& layout, const char* src, Args... args)
        : ImxPartitionScheme(layout, src, args...), m_style(style)
    {
    }
    ~ImxMpfBbt() override;

    void Initialize() override;
    void BlockNumTranslate(unsigned long logical, unsigned long* physical) override;
    using ImxPartitionScheme::BlockNumTranslate;
    int PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                    ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;
    bool HasSpecialBBmark() override { return true; }
    unsigned short* GetSpecialBBmark() override { return m_marks; }
    // Without a table there is no table block to program first.
    int GetNumBlocksPreProg() override { return m_style.preProgram && !m_bbtOff ? 1 : 0; }
    std::uint32_t GetPreProgBlock(unsigned long index, unsigned long* physical) override;
    BBMARK_STYLE_E BB_QueryStyle() override { return BBMARK_TABLE; }
    int BB_InitialHandleBBMark() override;
    int BB_TableQueryPage(int index, int& block, int& page) override;
    int BB_TableAnalyzeResult(int index, unsigned short** data) override;
    int BB_TableGetNumPages() override { return kTablePages; }
    bool BB_GetBadBlockInfo(unsigned char* table) override;

private:
    void CheckPartitions();
    void Select();
    void BuildMarks();
    void BuildMarksImx25();
    // MapBlocks and its reports; true when no socket is left.
    bool MapAll();
    // The last partition's top placement of lane s; false when its blocks
    // do not fit (the lane is to be reported).
    bool PlaceTop(int lane, std::uint32_t& bad);
    void IdentityMaps();
    // The table page of `block` for lane s into its buffer.
    void BuildTablePage(int lane, codes::BbtCopy copy);
    void SelfTest(codes::BbtCopy copy);
    void PutSectorCodes(unsigned char* page) const;
    void LogMaps();
    void Trace(unsigned level, const char* format, ...) const __attribute__((format(printf, 3, 4)));
    bool Listed(int lane, std::uint64_t block) const;

    const ImxMpfStyle& m_style;
    unsigned long m_bbtOff = 0;
    unsigned long m_debug = 0;
    std::uint32_t m_used = 0;  // U: partitions up to the last used one
    unsigned short* m_marks = nullptr;
    unsigned char* m_pageBuf[MAX_SOCKET_NUM] = {};
    unsigned char* m_byteMap = nullptr;
    int m_foundIndex = -1;
    std::uint32_t m_foundBlock[MAX_SOCKET_NUM] = {};
};
