/*
 * Drives a bad-block scheme through a whole job against devices held in memory and collects rule
 * violations as text. Run constructs and initializes the scheme, then RunJob takes it through
 * detection, erase, program, verify, read and power-down. Program and Verify share Walk, which
 * cuts the logical blocks into image windows and translates them, while Read loops by itself and
 * writes into the window. Bytes travel from the host's image through the scheme's page lookup and
 * Put into m_dev, and Verify and Read fetch them back from there. Finish must come last, since it
 * destroys the scheme before counting leftovers.
 */
#include "SchemeHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "LM_Phapi.h"
#include "OseSim.h"

namespace schemetest {

// The initializers are positional, in the order of Geometry's fields. Here a page is (4096 + 224)
// * 1 = 4320 bytes and a block 64 * 4320 = 276480 bytes.
Geometry Geometry::ThisPart(std::uint32_t devBlocks, std::uint32_t badMax)
{
    return {devBlocks, 64, 4096, 224, 8, badMax};
}
Geometry Geometry::LargePage2k(std::uint32_t devBlocks, std::uint32_t badMax)
{
    return {devBlocks, 64, 2048, 64, 8, badMax};
}
Geometry Geometry::SmallPage512(std::uint32_t devBlocks, std::uint32_t badMax)
{
    return {devBlocks, 32, 512, 16, 8, badMax};
}
// Page sizes are in words, so a page is (1024 + 32) * 2 = 2112 bytes, as many as LargePage2k has
// on its 8-bit bus.
Geometry Geometry::Bus16(std::uint32_t devBlocks, std::uint32_t badMax)
{
    return {devBlocks, 64, 1024, 32, 16, badMax};
}

std::uint8_t SchemeHarness::ImageByte(std::uint32_t block, std::uint32_t page, std::uint32_t i)
{
    // The (i >> 8) * 7 term keeps the pattern from repeating every 256 bytes: in block 0, page 0,
    // byte 0 is 1 and byte 256 is 256 + 7 + 1 = 264, which the cast cuts to 8. The first byte of
    // block 1 is 38.
    return static_cast<std::uint8_t>(i + (i >> 8) * 7 + page * 11 + block * 37 + 1);
}

namespace {
// The service object, its pool and the module heap are module-wide: a
// second harness would reset them under the first one's scheme.
bool g_live = false;
}  // namespace

SchemeHarness::SchemeHarness(SchemeCase c) : m_case(std::move(c))
{
    // Thrown before g_live is touched. A constructor that throws gets no destructor call, so the
    // flag still belongs to the harness that is alive.
    if (g_live) throw std::logic_error("harness: only one SchemeHarness may exist at a time");
    g_live = true;
    LM_Phapi::ResetForTest();
    ose_sim::ConsoleClear();
    m_host.AttachBoard(&m_board);
    m_host.SetSocketsInJob(m_case.lanes);
    LM_Phapi::LMRegisterAPI(&m_host);
    m_host.SetSetting("Bad block handling type", m_case.schemeId);
    for (auto& [name, value] : m_case.settings) m_host.SetSetting(name, value);

    const Geometry& g = m_case.geo;
    // Pages lie back to back with their spare bytes included, so page p of block b starts at (b *
    // pages_per_blk + p) * PageBytes(). ImagePage, Read and PreProgram rely on this same layout.
    std::vector<std::uint8_t> image(static_cast<std::size_t>(g.BlockBytes() * m_case.imageBlocks));
    for (std::uint32_t b = 0; b < m_case.imageBlocks; ++b)
        for (std::uint32_t p = 0; p < g.pages_per_blk; ++p)
            for (std::uint32_t i = 0; i < g.PageBytes(); ++i)
                image[(static_cast<std::size_t>(b) * g.pages_per_blk + p) * g.PageBytes() + i] = ImageByte(b, p, i);
    m_host.SetImage(std::move(image), g.PageBytes(), g.pages_per_blk);
    // Taken before a scheme exists, so that Finish can attribute a difference to what happened
    // from Construct onwards.
    m_heapBaseline = ose_sim::HeapInUse();

    // Another positional list, and its order is not that of Geometry: the bad-block maximum comes
    // before the page and spare words. The struct is a member because Construct passes its address
    // to the factory.
    m_params = {g.dev_blocks, m_case.imageBlocks, g.pages_per_blk, g.blk_bad_max, g.page_words, g.spare_words,
                &m_host, g.word_bits, m_case.die_start_addr, m_case.die_img_start_addr, m_case.die_end_addr,
                m_case.die_img_end_addr, m_case.dev_max_img_size};
}

SchemeHarness::~SchemeHarness()
{
    // Reached with a scheme only if Finish did not take it, for example when a test threw halfway.
    // The exception is swallowed because a destructor is noexcept by default and letting one out
    // would end the program.
    if (m_scheme) {
        try {
            m_scheme->DeleteObj();
        } catch (...) {
        }
    }
    LM_Phapi::ResetForTest();
    g_live = false;
}

void SchemeHarness::Violation(std::string text) { m_violations.push_back(std::move(text)); }

// Guards the steps that use the scheme: they throw before Construct, and again after Finish, which
// sets m_scheme back to null.
BadBlockMgr& SchemeHarness::Need()
{
    if (!m_scheme) throw std::logic_error("harness: no scheme constructed");
    return *m_scheme;
}

BadBlockMgr& SchemeHarness::Construct()
{
    BadBlockMgr::GetAllBBSchemes();
    m_scheme = BadBlockMgr::Construct(&m_params, nullptr);
    if (!m_scheme) throw std::logic_error("harness: the factory gave no object");
    return *m_scheme;
}

void SchemeHarness::Initialize()
{
    BadBlockMgr& s = Need();
    s.GetBadBlockMarkOffset();
    s.Initialize();
    s.NewImageDataNotify();
    // The setting is read once and kept. Detect and the power-down rescan therefore use the same
    // mark style, even if a test changes the host setting in between. The scheme is asked for its
    // style only when the setting is nonzero.
    m_detection = HostSetting("bad block detection", 0);
    m_style = m_detection ? s.BB_QueryStyle() : BadBlockMgr::BBMARK_DEFAULT;
}

bool SchemeHarness::LaneBad(int lane, std::uint64_t phys) const
{
    const auto& list = m_case.bad[lane];
    return std::find(list.begin(), list.end(), phys) != list.end();
}

// Separates a forbidden bad block from one the case lists in badMayHoldData for this lane. A block
// found only in that second list is not bad, so the answer is false for it as well.
bool SchemeHarness::ProgramsBad(int lane, std::uint64_t phys) const
{
    const auto& allowed = m_case.badMayHoldData[lane];
    return LaneBad(lane, phys) && std::find(allowed.begin(), allowed.end(), phys) == allowed.end();
}

std::array<unsigned long, 4> SchemeHarness::Translate(unsigned long logical)
{
    std::array<unsigned long, 4> phys;
    // A lane the scheme does not write keeps 0xA5A5A5A5. That is far above a block count such as
    // 2048, so the "phys >= dev_blocks" tests in Erase, Put, Verify and Read treat it as no block.
    phys.fill(kNotWritten);
    Need().BlockNumTranslate(logical, phys.data());
    return phys;
}

std::int64_t SchemeHarness::ProgrammedAt(int lane, std::uint32_t logical) const
{
    auto it = m_programmed[lane].find(logical);
    return it == m_programmed[lane].end() ? -1 : static_cast<std::int64_t>(it->second);
}

std::vector<std::uint8_t> SchemeHarness::ImagePage(std::uint32_t block, std::uint32_t page) const
{
    const std::uint32_t n = m_case.geo.PageBytes();
    const std::size_t at = (static_cast<std::size_t>(block) * m_case.geo.pages_per_blk + page) * n;
    const auto& img = m_host.Image();
    // A page that does not lie wholly inside the image comes back as erased bytes instead of
    // reading past the vector.
    if (at + n > img.size()) return std::vector<std::uint8_t>(n, 0xFF);
    return std::vector<std::uint8_t>(img.begin() + static_cast<std::ptrdiff_t>(at),
                                     img.begin() + static_cast<std::ptrdiff_t>(at + n));
}

// Walks logical blocks [0, blocks) in image windows as the engine's state
// machine path does (host selection of the bare block, then translation),
// calling onPage(window, block, page, phys) for every page.
template <class PageFn>
void SchemeHarness::Walk(std::uint32_t blocks, int selectMap, PageFn&& onPage)
{
    BadBlockMgr& s = Need();
    // A step of 0 would never advance the loop, hence the floor of 1. With 10 blocks and
    // windowBlocks 4 the windows start at 0, 4 and 8, and the last one walks only blocks 8 and 9,
    // although MakeWindow is still asked for 4.
    const std::uint32_t step = m_case.windowBlocks ? m_case.windowBlocks : std::max<std::uint32_t>(blocks, 1);
    for (std::uint32_t first = 0; first < blocks; first += step) {
        ImagePageInfo window = m_host.MakeWindow(first, step);
        const std::uint32_t end = std::min(first + step, blocks);
        for (std::uint32_t k = first; k < end; ++k) {
            // A negative selectMap walks every block. Program and Verify pass map 1, the one
            // PreProgram switches blocks out of, so pre-programmed image blocks are passed over
            // here.
            if (selectMap >= 0 && !m_host.BlockSelectGet(selectMap, k)) continue;
            std::array<unsigned long, 4> phys;
            phys.fill(kNotWritten);
            s.BlockNumTranslate(k, phys.data());
            // Checks all four lanes, also those outside the job: a scheme has to fill the whole
            // array. The block is walked afterwards all the same, and Put rejects the unwritten
            // number.
            for (int lane = 0; lane < 4; ++lane)
                if (phys[lane] == kNotWritten)
                    Violation("logical " + std::to_string(k) + ": no physical block written for lane " +
                              std::to_string(lane));
            for (std::uint32_t p = 0; p < m_case.geo.pages_per_blk; ++p) onPage(window, k, p, phys);
        }
    }
}

void SchemeHarness::Erase()
{
    BadBlockMgr& s = Need();
    const unsigned active = theLM_Phapi.ActiveDUTMaskGet();
    // Clearing the pages is what makes the block read as erased again, or show its factory mark if
    // it is bad. An out-of-range number, including kNotWritten, is ignored; the erase count
    // survives from job to job.
    auto eraseBlock = [&](int lane, unsigned long phys) {
        if (phys >= m_case.geo.dev_blocks) return;
        LaneDevice::Block& blk = m_dev[lane].blocks[static_cast<std::uint32_t>(phys)];
        blk.pages.clear();
        blk.logical = -1;
        ++blk.erases;
    };
    for (auto& m : m_programmed) m.clear();
    // A scheme that wants its own erase gets only the logical blocks selected in map 0, through
    // its translation. Physical blocks not reached that way keep their pages, and Put reports a
    // page that is programmed over them. Otherwise every physical block of the active lanes is
    // erased, bad ones too.
    if (s.NeedBBMStyleErase()) {
        const std::uint32_t blocks = s.NumBlocksProgGet();
        for (std::uint32_t k = 0; k < blocks; ++k) {
            if (!m_host.BlockSelectGet(0, k)) continue;
            const auto phys = Translate(k);
            for (int lane = 0; lane < 4; ++lane)
                if (active & (1u << lane)) eraseBlock(lane, phys[lane]);
        }
    } else {
        for (int lane = 0; lane < 4; ++lane)
            if (active & (1u << lane))
                for (std::uint32_t b = 0; b < m_case.geo.dev_blocks; ++b) eraseBlock(lane, b);
    }
}

// Only an out-of-range block stops the store, as there is no place to put the bytes. The other
// violations are reported and the page is written anyway, so later steps see what the scheme
// really caused. The bytes are copied, because src may point into a window that is soon replaced.
void SchemeHarness::Put(int lane, unsigned long phys, std::uint32_t logical, std::uint32_t page,
                        const unsigned char* src, std::uint64_t bytes, const std::string& at)
{
    if (phys >= m_case.geo.dev_blocks) {
        Violation(at + ": physical " + std::to_string(phys) + " outside the device");
        return;
    }
    const auto pb = static_cast<std::uint32_t>(phys);
    if (ProgramsBad(lane, pb)) Violation(at + ": programs bad block " + std::to_string(pb));
    LaneDevice::Block& blk = m_dev[lane].blocks[pb];
    // A logical value of -1 means nothing was programmed since the last erase. Pages of the same
    // logical block may follow one another; a different one, say logical 5 onto a block holding
    // logical 3, is a collision.
    if (blk.logical >= 0 && blk.logical != static_cast<std::int64_t>(logical))
        Violation(at + ": physical " + std::to_string(pb) + " already holds logical " + std::to_string(blk.logical));
    if (blk.pages.count(page)) Violation(at + ": page programmed twice without erase");
    blk.logical = logical;
    blk.pages[page].assign(src, src + bytes);
    m_programmed[lane][logical] = pb;
}

void SchemeHarness::Program()
{
    BadBlockMgr& s = Need();
    const Geometry& g = m_case.geo;
    // The engine's first Program: bad blocks filled with zeros, then the
    // pre-programmed blocks.
    if (m_firstProgram) {
        // Both use the table and state left by Detect, which is what sets m_firstProgram. They
        // come before Walk because PreProgram takes its image blocks out of map 1; in the other
        // order those blocks would be programmed twice.
        FillBadBlocksWithZeros();
        PreProgram();
    }
    m_firstProgram = false;
    Walk(s.NumBlocksProgGet(), 1, [&](ImagePageInfo& window, std::uint32_t k, std::uint32_t p,
                                      const std::array<unsigned long, 4>& phys) {
        const unsigned long words = s.NumWordsProgPerPageGet(k, p);
        const std::uint64_t bytes = static_cast<std::uint64_t>(words) * g.WordBytes();
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
        unsigned char* data[4] = {};
        s.PageDataGet(k, p, mode, data, window);
        const std::string where = "logical " + std::to_string(k) + " page " + std::to_string(p);
        // Must come before the copy: Put trusts the byte count and would read beyond the page
        // data.
        if (bytes > g.PageBytes()) {
            Violation(where + ": " + std::to_string(bytes) + " bytes asked, page has " +
                      std::to_string(g.PageBytes()));
            return;
        }
        const unsigned active = theLM_Phapi.ActiveDUTMaskGet();
        for (int lane = 0; lane < 4; ++lane) {
            if (!(active & (1u << lane))) continue;
            // In shared mode data[0] serves all lanes, otherwise each lane has its own pointer.
            // The array starts out null, so a pointer the scheme leaves alone means the lane is
            // skipped for this page.
            const unsigned char* src = mode == BadBlockMgr::DATA_MODE_SHARED ? data[0] : data[lane];
            if (!src) continue;   // not programmed on this lane
            Put(lane, phys[lane], k, p, src, bytes, where + " lane " + std::to_string(lane));
        }
    });
}

unsigned SchemeHarness::Verify()
{
    BadBlockMgr& s = Need();
    const Geometry& g = m_case.geo;
    const std::uint32_t* op = m_host.CurrentOpGet();
    // The current host operation decides the range: a verify job covers the blocks the scheme
    // would read, anything else those it would program.
    const std::uint32_t blocks = op[0] == HOST_OP_VERIFY_JOB ? s.NumBlocksReadGet() : s.NumBlocksProgGet();
    unsigned mismatches = 0;
    Walk(blocks, 1, [&](ImagePageInfo& window, std::uint32_t k, std::uint32_t p,
                        const std::array<unsigned long, 4>& phys) {
        const std::uint64_t bytes = static_cast<std::uint64_t>(s.NumWordsProgPerPageGet(k, p)) * g.WordBytes();
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
        unsigned char* data[4] = {};
        s.PageDataGet(k, p, mode, data, window);
        if (bytes > g.PageBytes()) return;
        const unsigned active = theLM_Phapi.ActiveDUTMaskGet();
        for (int lane = 0; lane < 4; ++lane) {
            if (!(active & (1u << lane))) continue;
            const unsigned char* want = mode == BadBlockMgr::DATA_MODE_SHARED ? data[0] : data[lane];
            if (!want || phys[lane] >= g.dev_blocks) continue;
            auto bit = m_dev[lane].blocks.find(static_cast<std::uint32_t>(phys[lane]));
            const std::vector<std::uint8_t>* have = nullptr;
            if (bit != m_dev[lane].blocks.end()) {
                auto pit = bit->second.pages.find(p);
                if (pit != bit->second.pages.end()) have = &pit->second;
            }
            // Bytes that were never stored count as 0xFF, as on an erased device. The break limits
            // the count to one per page and lane, so a page that differs on lanes 0 and 2 adds 2,
            // however many bytes are wrong.
            for (std::uint64_t i = 0; i < bytes; ++i) {
                const std::uint8_t got = have && i < have->size() ? (*have)[i] : 0xFF;
                if (got != want[i]) {
                    ++mismatches;
                    break;
                }
            }
        }
    });
    return mismatches;
}

void SchemeHarness::Read()
{
    BadBlockMgr& s = Need();
    const Geometry& g = m_case.geo;
    const std::uint32_t blocks = s.NumBlocksReadGet();
    const std::uint32_t step = m_case.windowBlocks ? m_case.windowBlocks : std::max<std::uint32_t>(blocks, 1);
    m_readBack.assign(static_cast<std::size_t>(g.BlockBytes() * m_case.imageBlocks), 0x00);
    const unsigned active = theLM_Phapi.ActiveDUTMaskGet();
    int lane = 0;
    while (lane < 4 && !(active & (1u << lane))) ++lane;
    // The loop above picks the lowest lane in the job, for example lane 2 for mask 0xC. With no
    // lane left the read-back stays all zeros and m_readDone is not set.
    if (lane == 4) return;
    for (std::uint32_t first = 0; first < blocks; first += step) {
        ImagePageInfo window = m_host.MakeWindow(first, step);
        // Bytes the scheme gives no destination for must stay 0x00 in the read-back, not carry
        // over what the window held before.
        std::fill(m_host.WindowBytes().begin(), m_host.WindowBytes().end(), 0x00);
        const std::uintptr_t lo = reinterpret_cast<std::uintptr_t>(window.beg_data_p);
        const std::uintptr_t hi = window.last_data_p;
        const std::uint32_t end = std::min(first + step, blocks);
        for (std::uint32_t k = first; k < end; ++k) {
            const auto phys = Translate(k);
            for (std::uint32_t p = 0; p < g.pages_per_blk; ++p) {
                const std::uint64_t bytes =
                    static_cast<std::uint64_t>(s.NumWordsReadPerPageGet(k, p)) * g.WordBytes();
                unsigned char* dest = nullptr;
                s.PageDataGetRead(k, p, dest, window);
                if (!dest) continue;
                const auto d = reinterpret_cast<std::uintptr_t>(dest);
                // last_data_p is the address of the last byte, not one past it, hence the + 1.
                // Testing d > hi first keeps hi - d from wrapping. With lo 1000 and hi 1099, a
                // destination of 1090 has room for 10 bytes.
                if (d < lo || d > hi || bytes > hi - d + 1) {
                    Violation("read logical " + std::to_string(k) + " page " + std::to_string(p) +
                              ": destination outside the window");
                    continue;
                }
                const std::vector<std::uint8_t>* have = nullptr;
                if (phys[lane] < g.dev_blocks) {
                    auto bit = m_dev[lane].blocks.find(static_cast<std::uint32_t>(phys[lane]));
                    if (bit != m_dev[lane].blocks.end()) {
                        auto pit = bit->second.pages.find(p);
                        if (pit != bit->second.pages.end()) have = &pit->second;
                    }
                }
                for (std::uint64_t i = 0; i < bytes; ++i) dest[i] = have && i < have->size() ? (*have)[i] : 0xFF;
            }
        }
        // Keep what landed in the window, at its place in the image.
        const std::uint64_t base = first * g.BlockBytes();
        const auto& w = m_host.WindowBytes();
        for (std::size_t i = 0; i < w.size() && base + i < m_readBack.size(); ++i) m_readBack[base + i] = w[i];
    }
    // PowerDown uses this to decide whether blocks to be marked count in the rescan.
    m_readDone = true;
    s.NewImageDataNotify();
}

void SchemeHarness::Run()
{
    Construct();
    Initialize();
    RunJob();
}

// Detect answering true means the job is over, so nothing is walked. Erase has to come before
// Program, or Put would report pages left from an earlier job. PowerDown needs the table Detect
// built.
void SchemeHarness::RunJob()
{
    if (Detect()) return;
    Erase();
    Program();
    const unsigned bad = Verify();
    if (bad) Violation("verify: " + std::to_string(bad) + " pages differ from what was programmed");
    Read();
    const unsigned changed = PowerDown();
    if (changed) {
        char lanes[16];
        std::snprintf(lanes, sizeof lanes, "0x%X", changed);
        Violation(std::string("power-down rescan: the bad-block table changed on lanes ") + lanes);
    }
}

std::vector<std::string> SchemeHarness::Finish()
{
    // Every programmed logical block on one physical block per lane, never
    // on a bad one (checked as it happened; repeated here over the result).
    for (int lane = 0; lane < 4; ++lane) {
        std::map<std::uint32_t, std::uint32_t> owner;
        for (auto& [k, pb] : m_programmed[lane]) {
            // emplace does not replace an entry, so on a clash it hands back the first owner. If
            // logical 3 and 5 both sit on physical 7, the second insertion fails and the message
            // names 3 and 5.
            auto [it, fresh] = owner.emplace(pb, k);
            if (!fresh)
                Violation("lane " + std::to_string(lane) + ": logical " + std::to_string(it->second) + " and " +
                          std::to_string(k) + " share physical " + std::to_string(pb));
            if (ProgramsBad(lane, pb)) Violation("lane " + std::to_string(lane) + ": bad block " + std::to_string(pb) +
                                             " holds logical " + std::to_string(k));
        }
    }
    if (m_scheme) {
        BadBlockMgr* s = m_scheme;
        // Cleared before DeleteObj, so that the destructor does not delete the object again if the
        // call throws. The leak checks below have to wait until the scheme is gone, or its live
        // buffers would count as leaks.
        m_scheme = nullptr;
        s->DeleteObj();
    }
    if (LM_Phapi::AlignedBufCount() != 0)
        Violation("module pool: " + std::to_string(LM_Phapi::AlignedBufCount()) + " blocks left");
    if (m_host.AllocationsOutstanding() != 0)
        Violation("host memory: " + std::to_string(m_host.AllocationsOutstanding()) + " buffers left");
    if (ose_sim::HeapInUse() != m_heapBaseline)
        Violation("module heap: " + std::to_string(ose_sim::HeapInUse() - m_heapBaseline) + " bytes left");
    return m_violations;
}

void ExpectClean(SchemeHarness& h)
{
    // ADD_FAILURE is not fatal, so the loop lists all the violations of a case, not just the
    // first.
    for (const std::string& v : h.Finish()) ADD_FAILURE() << h.Case().name << ": " << v;
}

}  // namespace schemetest
