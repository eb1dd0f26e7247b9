// The reserved-block-area (RBA) design shared by the Samsung PCB schemes.
//
// Device layout per socket lane (physical blocks):
//
//   UBA start        unlocked start     RBA start                 top
//   | locked area    | unlocked area    | up slots -> ... <- down slots |
//
// The image's data blocks start at the UBA start (skipping over the RBA);
// a bad block of the locked area is replaced counting down from below the
// down slots, one of the unlocked area counting up from above the up
// slots; a bad block inside the RBA keeps itself. Logical block D + k
// (D the data-block count) is PCB slot k: the up slots first, then the
// down slots. A scheme names how many of each it keeps and builds its own
// pages; this base holds the settings, the checks, the replacement rule,
// the translation, the page images and the geometry rules.
#pragma once
#include <cstdarg>
#include <cstdint>
#include <vector>

#include "BadBlockMgr.h"

class SamsungRbaBase : public BadBlockMgr {
public:
    static constexpr unsigned kMaxSlots = 6;

    struct Layout {
        unsigned upSlots;            // PCB blocks counted up from the RBA start
        unsigned downSlots;          // PCB blocks counted down from the device top
        std::uint32_t lockedFloor;   // bad blocks below it get no replacement
    };

    // Data blocks and PCB slots (TranslateDataOrSlot).
    void BlockNumTranslate(unsigned long logical, unsigned long* physical) override;
    unsigned long NumWordsProgPerPageGet(unsigned long block, unsigned long page) override;
    unsigned long NumWordsReadPerPageGet(unsigned long block, unsigned long page) override;
    void NewImageDataNotify() override {}
    // The framework's checks, then the PCB pages of every lane.
    bool BadBlocksReadNotify() override;

    // Assigns the PCB and replacement blocks and builds every lane's page
    // images; true when a failure report left no socket.
    virtual bool PCBBufferGenerate() = 0;
    // The PCB and replacement blocks of every lane; true as above.
    virtual bool CalculateReplacementBlks() = 0;

    // The block a lane keeps in PCB slot k (tests and the schemes).
    std::uint32_t SlotBlock(unsigned k, int lane) const { return m_slot[k][lane]; }

protected:
    SamsungRbaBase(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                   unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                   FlashProgAPI* flashapi_p, unsigned char dev_word_bits, unsigned long die_start_addr,
                   unsigned long die_img_start_addr, unsigned long die_end_addr, unsigned long die_img_end_addr,
                   unsigned long dev_max_img_size, unsigned long bb_mark_offset, const char* src, Layout layout);

    unsigned Slots() const { return m_layout.upSlots + m_layout.downSlots; }

    // ---- Initialize steps ----
    // "Unlocked area: Start block" and "RBA area: Number of blocks", the
    // list size (RBA blocks less the PCB slots), then the framework's
    // Initialize.
    void ReadListSettings();
    // "RBA area: Start block", "RBA area: Number of blocks", "UBA area:
    // Start block" with their job-log lines.
    void ReadAreaSettings();
    void LogUnlockedStart();
    // The seven area checks in order, then the data-block count D.
    void CheckAreasAndCountData();
    // The PCB logical blocks D .. D + slots - 1 in both selection maps.
    void SelectPcbBlocks();

    // ---- after detection ----
    // PCB slots and replacements of every lane; true when a failure report
    // left no socket. With `trace` the per-lane debug line of the slots.
    bool CalculateLanes(bool trace);
    bool InList(int lane, std::uint32_t block) const;
    // The map-table line and failure report of a lane with too many
    // listed blocks for its maps; true when no socket is left.
    bool FailMapTooSmall(int lane, std::uint32_t listed);

    // ---- translation ----
    // Data block: UBA start + L, past the RBA when it lies in the way, then
    // the lane's first matching replacement.
    void TranslateData(unsigned long logical, unsigned long* physical);
    // Data blocks and PCB slots; 40 past the PCB blocks.
    void TranslateDataOrSlot(unsigned long logical, unsigned long* physical);
    // Every lane's block of PCB slot r; 40 past the slots.
    void TranslateSlot(unsigned long r, unsigned long* physical);
    // Every lane's block p, or the replacement its list gives p.
    void Replaced(std::uint64_t p, unsigned long* physical);

    // ---- page images: `kinds` per lane, a composition buffer per lane
    // and one blank page, each a full page, all 0xFF ----
    // With `external` the page images lie there (kind k of lane i at page
    // 4k + i) and only the composition buffers and the blank page here.
    void AllocatePages(unsigned kinds, unsigned char* external = nullptr);
    unsigned char* Image(unsigned kind, int lane)
    {
        return (m_external ? m_external : m_store.data()) + (kind * MAX_SOCKET_NUM + lane) * m_page_sz_bytes;
    }
    unsigned char* Compose(int lane) { return m_store.data() + (StoreKinds() * MAX_SOCKET_NUM + lane) * m_page_sz_bytes; }
    unsigned char* Blank() { return m_store.data() + (StoreKinds() + 1) * MAX_SOCKET_NUM * m_page_sz_bytes; }
    void Refill(unsigned char* page);
    unsigned char* Spare(unsigned char* page) const { return page + m_mainarea_sz_bytes; }
    // Page images of a 16-bit device are kept in bus order unless the host
    // already delivers that order.
    bool SwapWanted();
    void SwapForBus(unsigned char* page);
    // The spare-layout rule by main words: 512, 1024 and 2048 (with a main
    // area of at least 2048 bytes) pass; 256 raises 552 "Under
    // development."; any other the trace and 552 "Not defined spare area.".
    void RequireSpareGeometry();
    // The page address of the 16-byte small-page spare: it names the page
    // the PCB page is meant for, whatever block it finally lands on (the
    // ULOCKPCH page the RBA start's page 0, the LOCKPCHD page the device
    // top's, the unlocked-area map the RBA start's page 2; other kinds
    // none). A scheme names its kinds of those three pages.
    struct AddressedKinds {
        unsigned ulock, lock, unlockedMap;
    };
    std::uint32_t SpareAddress(unsigned kind, const AddressedKinds& kinds) const;
    // The spare of a page image on 512-word pages: on a 16-bit bus FE at
    // spare bytes 5 and 21; on an 8-bit bus all 0xFF for kind `bare`, else
    // the 16-byte layout with the address above.
    void WriteSmallPageSpare(unsigned kind, unsigned char* page, const AddressedKinds& kinds, unsigned bare);
    [[noreturn]] void NotDefinedSpare();
    [[noreturn]] void UnderDevelopment();

    // Pages 0 and 1 of the 2048-byte composition: a header over sectors
    // 0-1 and chunks 0-1 of `base`, and a map page over sectors 0-1 with
    // its first 4 bytes on sectors 2-3 and its spare in all four chunks.
    void ComposeHeader(unsigned char* dst, const unsigned char* base, const unsigned char* header);
    void ComposeMap(unsigned char* dst, const unsigned char* map);

    // The pages of one PCB block on 512-word pages, by page image kind
    // (kNoKind: all 0xFF). 8-bit bus: `header` on pages 0-1, `second` on
    // 2-3, `map` from 4 on. 16-bit bus: `header` on page 0, `second` on 1,
    // `map` on 2-3, each with its first 512 bytes repeated over bytes
    // 512-1023 of the 1024-byte main area; pages 4 on all 0xFF.
    static constexpr unsigned kNoKind = ~0u;
    struct SmallPcbPages {
        unsigned header, second, map;
    };
    int ServeSmallPcbPage(const SmallPcbPages& kinds, unsigned long page, DATA_MODE_E& mode, unsigned char** data);

    // PageDataGet's range rule for every block kind; 40 when broken.
    void CheckPageRange(unsigned long block, unsigned long page);
    // All four pointers at one page (mode as given).
    static void AllLanes(unsigned char** data, unsigned char* page);

    // One formatted job-log line.
    void Log(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    [[noreturn]] void Fail(int code, int line, const char* text) const;

    const char* m_src;
    Layout m_layout;
    std::uint32_t m_usRBAStartNo = 0;
    std::uint32_t m_usRBABlkAmount = 0;
    std::uint32_t m_usUBAStartNo = 0;
    std::uint32_t m_data_blocks = 0;   // D
    std::uint32_t m_UnlockedAreaStartBlk = 0;
    std::uint32_t m_slot[kMaxSlots][MAX_SOCKET_NUM] = {};
    unsigned m_kinds = 0;
    unsigned char* m_external = nullptr;
    std::vector<unsigned char> m_store;

private:
    unsigned StoreKinds() const { return m_external ? 0 : m_kinds; }
};
