// Scheme test harness: plays the engine's side of the scheme protocol on a
// simulated host and board, records what each socket's device would
// receive, and checks the invariants every scheme must keep.
//
// A scheme test fills a SchemeCase (scheme ID, geometry, settings, bad
// blocks per lane, lanes in the job), builds a SchemeHarness from it, calls
// Run() (or the single steps) and then Finish(), which returns every
// violation found: per lane no two programmed logical blocks on one physical
// block, no programmed block a bad block, no data sent outside the device,
// BadBlocksReadNotify true exactly when no socket is left, read-back only
// inside the window, pass pages inside the device, the power-down rescan
// finding the power-up table (in Run), and no host or module-heap memory
// left behind.
// The service object and its pool are module-wide, so only one harness
// may exist at a time (a second one throws std::logic_error).
//
// Detection plays the mark style the engine would use: with the host
// setting "bad block detection" nonzero the scheme's BB_QueryStyle picks
// the page-check or table pass, which read the harness's devices: what was
// programmed (or put there with SetDevicePage), erased bytes elsewhere, and
// on each factory bad block the mark 0x00 in the first spare word of pages
// 0 and 1. On an 8-bit bus each 16-bit word a pass hands over carries the
// device byte in its low half and 0xFF (undriven lines) in its high half,
// which is never compared. The first Program after a detection programs
// the scheme's pre-programmed blocks first; PowerDown() rescans as the
// engine does and reports every lane whose bad-block table changed.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "BadBlockMgr.h"
#include "SimBoard.h"
#include "SimHost.h"

namespace schemetest {

struct Geometry {
    std::uint32_t dev_blocks;
    std::uint32_t pages_per_blk;
    std::uint32_t page_words;    // main-area words per page
    std::uint32_t spare_words;   // spare-area words per page
    std::uint32_t word_bits;     // 8 or 16
    std::uint32_t blk_bad_max;

    std::uint32_t WordBytes() const { return word_bits / 8; }
    std::uint32_t PageBytes() const { return (page_words + spare_words) * WordBytes(); }
    std::uint64_t BlockBytes() const { return static_cast<std::uint64_t>(PageBytes()) * pages_per_blk; }

    // This part: 4096 + 224 bytes, 64 pages, 8-bit bus (fewer blocks keep
    // tests small; the device has 2048).
    static Geometry ThisPart(std::uint32_t devBlocks = 2048, std::uint32_t badMax = 40);
    static Geometry LargePage2k(std::uint32_t devBlocks, std::uint32_t badMax = 20);   // 2048 + 64, 64 pages
    static Geometry SmallPage512(std::uint32_t devBlocks, std::uint32_t badMax = 20);  // 512 + 16, 32 pages
    static Geometry Bus16(std::uint32_t devBlocks, std::uint32_t badMax = 20);         // 1024 + 32 words, 16-bit
};

struct SchemeCase {
    std::string name;
    unsigned long schemeId = 0x1;
    Geometry geo = Geometry::ThisPart(64);
    std::uint32_t imageBlocks = 8;
    // Host settings besides "Bad block handling type".
    std::vector<std::pair<std::string, unsigned long>> settings;
    // Physical bad blocks of each lane's device (any order).
    std::array<std::vector<std::uint32_t>, 4> bad;
    unsigned lanes = 0xF;             // lanes in the job, bit i = lane i
    std::uint32_t windowBlocks = 0;   // blocks per image window; 0: one window
    // The five multi-die values of the scheme parameters.
    std::uint32_t die_start_addr = 0;
    std::uint32_t die_img_start_addr = 0;
    std::uint32_t die_end_addr = 0;
    std::uint32_t die_img_end_addr = 0;
    std::uint32_t dev_max_img_size = 0;
    // Bad blocks a lane's layout may still program (a table kept on a fixed
    // block whatever its state); none by default.
    std::array<std::vector<std::uint32_t>, 4> badMayHoldData;
};

// A case of one scheme on a geometry: the image size, the bad blocks per
// lane, the lanes in the job and the blocks per image window.
inline SchemeCase MakeCase(std::string name, unsigned long id, Geometry g, std::uint32_t imageBlocks,
                           std::array<std::vector<std::uint32_t>, 4> bad = {}, unsigned lanes = 0xF,
                           std::uint32_t windowBlocks = 0)
{
    SchemeCase c;
    c.name = std::move(name);
    c.schemeId = id;
    c.geo = g;
    c.imageBlocks = imageBlocks;
    c.bad = std::move(bad);
    c.lanes = lanes;
    c.windowBlocks = windowBlocks;
    return c;
}

// Up to `count` distinct random blocks in [lo, hi), in random order.
std::vector<std::uint32_t> RandomBlocks(std::mt19937& rng, std::uint32_t lo, std::uint32_t hi,
                                        std::uint32_t count);

// What one socket's device holds after the walks.
struct LaneDevice {
    struct Block {
        std::int64_t logical = -1;   // logical block programmed here since the last erase
        unsigned erases = 0;
        std::map<std::uint32_t, std::vector<std::uint8_t>> pages;   // programmed bytes by page
    };
    std::map<std::uint32_t, Block> blocks;
};

constexpr unsigned long kNotWritten = 0xA5A5A5A5ul;

class SchemeHarness {
public:
    explicit SchemeHarness(SchemeCase c);
    ~SchemeHarness();
    SchemeHarness(const SchemeHarness&) = delete;
    SchemeHarness& operator=(const SchemeHarness&) = delete;

    // ---- the engine's steps ----
    // The registry listing and construction by "Bad block handling type".
    BadBlockMgr& Construct();
    // GetBadBlockMarkOffset, Initialize, NewImageDataNotify.
    void Initialize();
    // NewDevicesNotify, ReportBadBlock per bad block (block order, mask =
    // the lanes it is bad in), ReportBackBadBlock, PostBadBlockInfo and
    // BadBlocksReadNotify, whose answer is returned (true, as the job ends,
    // also when a ReportBadBlock answer ends it).
    bool Detect();
    void Erase();
    void Program();
    // Pages whose expected bytes differ from what the device holds.
    unsigned Verify();
    // Reads the devices back into image windows (from the first lane in the
    // job) and keeps the result, see ReadBack().
    void Read();
    // The power-down rescan: the detection again (in the job's mark style)
    // compared with the power-up table on the lanes still in the job; each
    // lane whose table changed is reported failing with operation 6. Then
    // CleanUpGetBlocksToMarkBad. Returns the lanes that changed.
    unsigned PowerDown();
    // All of it in the engine's order (a rescan that changes a lane's table
    // is a violation); the walks only while a lane is left.
    void Run();
    // Run after Construct and Initialize: detection, the walks, power-down.
    void RunJob();
    // The invariant check, the scheme's destruction and the leak check.
    std::vector<std::string> Finish();

    // ---- what happened ----
    BadBlockMgr* Scheme() { return m_scheme; }
    sim::SimHost& Host() { return m_host; }
    const SchemeCase& Case() const { return m_case; }
    const LaneDevice& Device(int lane) const { return m_dev[lane]; }
    std::array<unsigned long, 4> Translate(unsigned long logical);
    // Physical block logical block k was programmed to on a lane, or -1.
    std::int64_t ProgrammedAt(int lane, std::uint32_t logical) const;
    bool DetectResult() const { return m_detectResult; }
    int MarkBadAnswer() const { return m_markBadAnswer; }
    // The image bytes of one page, as the host holds them.
    std::vector<std::uint8_t> ImagePage(std::uint32_t block, std::uint32_t page) const;
    // Bytes the Read walk wrote, image-sized (0x00 where nothing was read).
    const std::vector<std::uint8_t>& ReadBack() const { return m_readBack; }
    // The mark style detection uses (BBMARK_DEFAULT unless the setting
    // "bad block detection" is nonzero), known after Initialize.
    BadBlockMgr::BBMARK_STYLE_E MarkStyle() const { return m_style; }
    // The bad-block table of the last detection (one byte per physical
    // block, bit i = lane i) and the one of the last power-down rescan.
    const std::vector<unsigned char>& PowerUpTable() const { return m_primary; }
    const std::vector<unsigned char>& RescanTable() const { return m_secondary; }
    // Blocks the first Program pre-programmed since the last detection:
    // the block number the scheme named (the last device block for one
    // outside the image) and the physical block per lane.
    struct PreProgrammed {
        std::uint32_t block;
        std::array<unsigned long, 4> phys;
    };
    const std::vector<PreProgrammed>& PreProgrammedBlocks() const { return m_preProg; }
    // Bad blocks of a lane the first Program since the last detection
    // filled with zeros (pages 0 and 1), as the engine does when the
    // setting "Fill bad block with zero" is 1 or the scheme asks for it;
    // and whether the scheme had them erased first.
    const std::vector<std::uint32_t>& ZeroFilledBlocks(int lane) const { return m_zeroFilled[lane]; }
    bool ZeroFillErasedFirst() const { return m_zeroFillErase; }
    // Puts bytes on a lane's device page as an earlier job would have left
    // them (a table the scheme reads back); the rest of the page is erased.
    void SetDevicePage(int lane, std::uint32_t phys, std::uint32_t page, std::vector<std::uint8_t> bytes);
    // A page as the lane's device gives it back (page bytes, main and spare).
    std::vector<std::uint8_t> DevicePage(int lane, std::uint32_t phys, std::uint32_t page) const;
    // Violations so far (Finish adds the final checks).
    const std::vector<std::string>& Violations() const { return m_violations; }

    // Deterministic image byte: differs between pages and blocks.
    static std::uint8_t ImageByte(std::uint32_t block, std::uint32_t page, std::uint32_t i);

private:
    void Violation(std::string text);
    BadBlockMgr& Need();
    bool LaneBad(int lane, std::uint64_t phys) const;
    // A bad block the layout programs without the case allowing it.
    bool ProgramsBad(int lane, std::uint64_t phys) const;
    template <class PageFn>
    void Walk(std::uint32_t blocks, int selectMap, PageFn&& onPage);
    // One page's bytes onto a lane's physical block, with the checks.
    void Put(int lane, unsigned long phys, std::uint32_t logical, std::uint32_t page, const unsigned char* src,
             std::uint64_t bytes, const std::string& where);
    // The engine's bad-block scan into table: 0, or 1 when the scheme's
    // style failed (its sockets reported) or no socket is left.
    int Scan(std::vector<unsigned char>& table);
    void FactoryScan(std::vector<unsigned char>& table) const;
    void PageCheckPass();
    void TablePass();
    void AddBlocksToMark(std::vector<unsigned char>& table) const;
    void PreProgram();
    void FillBadBlocksWithZeros();
    unsigned long HostSetting(const char* name, unsigned long absent);

    SchemeCase m_case;
    sim::SimBoard m_board{1, 5};
    sim::SimHost m_host;
    BadBlockMgr::BB_SCHEME_PARAMS m_params{};
    BadBlockMgr* m_scheme = nullptr;
    std::size_t m_heapBaseline = 0;
    std::array<LaneDevice, 4> m_dev;
    std::array<std::map<std::uint32_t, std::uint32_t>, 4> m_programmed;   // logical -> physical
    std::vector<std::uint8_t> m_readBack;
    std::vector<std::string> m_violations;
    bool m_detectResult = false;
    int m_markBadAnswer = 2;
    BadBlockMgr::BBMARK_STYLE_E m_style = BadBlockMgr::BBMARK_DEFAULT;
    unsigned long m_detection = 0;
    std::vector<unsigned char> m_primary;
    std::vector<unsigned char> m_secondary;
    // The engine's marking record handed to GetBlocksToMarkBad.
    std::array<int, 4> m_markCounts{};
    std::array<unsigned long*, 4> m_markLists{};
    std::vector<unsigned char> m_markPage;
    int m_markPages = 0;
    bool m_firstProgram = false;
    bool m_readDone = false;
    std::vector<PreProgrammed> m_preProg;
    std::array<std::vector<std::uint32_t>, 4> m_zeroFilled;
    bool m_zeroFillErase = false;
    std::vector<std::uint32_t> m_preProgSwitchedOut;
};

// Adds a test failure per violation of Finish(), labelled with the case.
void ExpectClean(SchemeHarness& h);

}  // namespace schemetest
