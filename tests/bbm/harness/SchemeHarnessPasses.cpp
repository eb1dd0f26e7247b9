// The harness's detection passes, pre-programmed blocks and power-down
// rescan, in the order and with the calls the engine makes.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "LM_Phapi.h"
#include "PageBytes.h"
#include "SchemeHarness.h"

namespace schemetest {

namespace {

// Prefill for PreProgram's lane array. Being above any block number of the device, it marks a lane
// for which the scheme named no block.
constexpr unsigned long kNoBlock = 0xFFFFFFFFul;

// Word w of a page as a pass hands it over: an 8-bit lane drives the low
// byte only; a 16-bit word is taken by value, high byte first, as the
// engine builds device words from page bytes (the same on any host).
unsigned short WordAt(const std::vector<std::uint8_t>& page, std::uint32_t w, bool bus8)
{
    // On an 8-bit bus w counts bytes, so 0x3C becomes 0xFF3C. On a 16-bit bus w counts byte pairs,
    // so the bytes 0x12 0x34 become 0x1234. The index is not checked; callers pass a full page
    // from DevicePage.
    if (bus8) return static_cast<unsigned short>(0xFF00u | page[w]);
    return GetBe16(page.data() + 2 * static_cast<std::size_t>(w));
}

}  // namespace

std::vector<std::uint32_t> RandomBlocks(std::mt19937& rng, std::uint32_t lo, std::uint32_t hi, std::uint32_t count)
{
    std::vector<std::uint32_t> out;
    // The distribution includes both ends, so hi - 1 keeps hi out. The range must not be empty: lo
    // has to be below hi.
    std::uniform_int_distribution<std::uint32_t> pick(lo, hi - 1);
    // Duplicates are dropped and the draws are capped at four times count, so the result can be
    // shorter than asked. Asking for 5 blocks out of [0, 3) ends after 20 draws with 3 blocks at
    // most, where an uncapped loop would never end.
    for (std::uint32_t i = 0; i < count * 4 && out.size() < count; ++i) {
        const std::uint32_t b = pick(rng);
        if (std::find(out.begin(), out.end(), b) == out.end()) out.push_back(b);
    }
    return out;
}

unsigned long SchemeHarness::HostSetting(const char* name, unsigned long absent)
{
    unsigned long v = absent;
    // The fallback is chosen by the call's answer, so it holds even if v was changed by a failed
    // lookup.
    return m_host.SettingValueGet(name, &v) ? v : absent;
}

void SchemeHarness::SetDevicePage(int lane, std::uint32_t phys, std::uint32_t page, std::vector<std::uint8_t> bytes)
{
    // Pads a short page with erased bytes and cuts a long one. The block's logical number and
    // m_programmed stay as they are, so Put sees the page as taken until an erase but does not see
    // a foreign logical block.
    bytes.resize(m_case.geo.PageBytes(), 0xFF);
    m_dev[lane].blocks[phys].pages[page] = std::move(bytes);
}

// Stored bytes win over the factory mark: once page 0 of a bad block has been written, it reads
// back as written. After an erase removes the stored page, the mark shows again. Lookups use find,
// so reading never creates a block entry.
std::vector<std::uint8_t> SchemeHarness::DevicePage(int lane, std::uint32_t phys, std::uint32_t page) const
{
    const Geometry& g = m_case.geo;
    std::vector<std::uint8_t> out(g.PageBytes(), 0xFF);
    auto bit = m_dev[lane].blocks.find(phys);
    if (bit != m_dev[lane].blocks.end()) {
        auto pit = bit->second.pages.find(page);
        if (pit != bit->second.pages.end()) {
            std::copy_n(pit->second.begin(), std::min(pit->second.size(), out.size()), out.begin());
            return out;
        }
    }
    // The factory mark: the first spare word of pages 0 and 1 reads 0x00.
    if (page < 2 && LaneBad(lane, phys))
        std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(g.page_words * g.WordBytes()), g.WordBytes(), 0x00);
    return out;
}

// The factory-mark scan finds each lane's bad blocks where the devices
// carry them; only lanes in the job are read.
void SchemeHarness::FactoryScan(std::vector<unsigned char>& table) const
{
    const unsigned active = theLM_Phapi.ActiveDUTMaskGet();
    // The table may hold entries from a scheme style that failed just before, so it is emptied
    // first. The bits then come from the case's lists, not from page bytes, which means that data
    // programmed over a mark does not hide the block from this scan.
    std::fill(table.begin(), table.end(), 0);
    for (int lane = 0; lane < 4; ++lane) {
        if (!(active & (1u << lane))) continue;
        for (std::uint32_t b : m_case.bad[lane])
            if (b < table.size()) table[b] |= static_cast<unsigned char>(1u << lane);
    }
}

// Every physical block: the scheme names the pages and what each word must
// read; each lane's per-word mismatch goes back to it. An answer naming an
// active lane in its high byte ends the pass.
void SchemeHarness::PageCheckPass()
{
    BadBlockMgr& s = Need();
    const Geometry& g = m_case.geo;
    const std::uint32_t words = g.page_words + g.spare_words;
    const bool bus8 = g.word_bits == 8;
    // These buffers live through the whole pass. Expected words and masks are not reset between
    // queries, so what the scheme does not rewrite stays as it was for the preceding page; only
    // results is cleared for each page.
    std::vector<unsigned short> expected(words, 0xFFFF), masks(words, 0), results(words, 0);
    bool ok = true;
    for (std::uint32_t b = 0; ok && b < g.dev_blocks; ++b) {
        const int ib = static_cast<int>(b);
        // The page count is asked again on every round, and the second bound stops a scheme that
        // names more checks than a block has pages.
        for (int j = 0; ok && j < s.BB_MarkGetNumPages(ib) && j < static_cast<int>(g.pages_per_blk); ++j) {
            int page = 0;
            s.BB_MarkQueryPage(j, ib, page, expected.data(), masks.data());
            // Ends the checks of this block only; the pass goes on with the next block, so a
            // scheme that is wrong everywhere gives one violation per block.
            if (page < 0 || static_cast<std::uint32_t>(page) >= g.pages_per_blk) {
                Violation("page check " + std::to_string(j) + " of block " + std::to_string(b) + " names page " +
                          std::to_string(page));
                break;
            }
            const unsigned active = theLM_Phapi.ActiveDUTMaskGet();
            std::fill(results.begin(), results.end(), 0);
            for (int lane = 0; lane < 4; ++lane) {
                if (!(active & (1u << lane))) continue;
                const auto bytes = DevicePage(lane, b, static_cast<std::uint32_t>(page));
                for (std::uint32_t w = 0; w < words; ++w) {
                    // A set mask bit means "do not compare". On an 8-bit bus a factory mark
                    // arrives as 0xFF00; against 0xFFFF with mask 0 the difference is 0x00FF, a
                    // mismatch. With mask 0xFFFF the same word passes. The final AND drops the
                    // undriven high half.
                    const unsigned differ = (WordAt(bytes, w, bus8) ^ expected[w]) & ~masks[w] & (bus8 ? 0x00FFu : 0xFFFFu);
                    if (differ) results[w] = static_cast<unsigned short>(results[w] | (1u << lane));
                }
            }
            const unsigned r = s.BB_MarkAnalyzePageResult(j, ib, results.data());
            // An answer of 0x0500 names lanes 0 and 2. The active mask is fetched again after the
            // call, because the scheme may have failed sockets in it: a named lane that is already
            // out of the job does not end the pass.
            if (((r >> 8) & 0xFF) & theLM_Phapi.ActiveDUTMaskGet()) ok = false;
        }
    }
}

// The scheme's table pages, read on every lane into one buffer per lane
// (a lane out of the job reads all ones); an answer of 0 ends the reading.
void SchemeHarness::TablePass()
{
    BadBlockMgr& s = Need();
    const Geometry& g = m_case.geo;
    const std::uint32_t words = g.page_words + g.spare_words;
    const bool bus8 = g.word_bits == 8;
    std::array<std::vector<unsigned short>, 4> buffers;
    unsigned short* data[4];
    for (int lane = 0; lane < 4; ++lane) {
        buffers[lane].assign(words, 0xFFFF);
        // The pointers stay valid for the whole pass because the buffers are only overwritten and
        // never resized.
        data[lane] = buffers[lane].data();
    }
    const std::uint64_t limit = static_cast<std::uint64_t>(g.pages_per_blk) * g.dev_blocks;
    // The count is read on every round, so a scheme may raise it after seeing its first page. The
    // limit, all pages of the device, keeps the loop finite; it is computed in 64 bits.
    for (int i = 0; i < s.BB_TableGetNumPages() && static_cast<std::uint64_t>(i) < limit; ++i) {
        int block = 0;
        int page = 0;
        s.BB_TableQueryPage(i, block, page);
        if (block < 0 || static_cast<std::uint32_t>(block) >= g.dev_blocks || page < 0 ||
            static_cast<std::uint32_t>(page) >= g.pages_per_blk) {
            Violation("table page " + std::to_string(i) + " at block " + std::to_string(block) + " page " +
                      std::to_string(page) + ", outside the device");
            // Unlike in the page check, one bad address ends the whole pass.
            break;
        }
        const unsigned active = theLM_Phapi.ActiveDUTMaskGet();
        for (int lane = 0; lane < 4; ++lane) {
            // A lane can leave the job between two pages, and its buffer would then still hold the
            // earlier page, so it is filled again.
            if (!(active & (1u << lane))) {
                std::fill(buffers[lane].begin(), buffers[lane].end(), 0xFFFF);
                continue;
            }
            const auto bytes = DevicePage(lane, static_cast<std::uint32_t>(block), static_cast<std::uint32_t>(page));
            for (std::uint32_t w = 0; w < words; ++w) buffers[lane][w] = WordAt(bytes, w, bus8);
        }
        if (s.BB_TableAnalyzeResult(i, data) == 0) break;
    }
}

// Tries the scheme's own style first and takes its table if BB_GetBadBlockInfo answers nonzero. If
// it answers 0, a detection setting of 1 fails the active sockets and returns 1, while any other
// nonzero setting falls back to the factory marks. Without a scheme style the factory scan is used
// directly. Both Detect and PowerDown go through here, which is what makes their tables
// comparable.
int SchemeHarness::Scan(std::vector<unsigned char>& table)
{
    BadBlockMgr& s = Need();
    table.assign(m_case.geo.dev_blocks, 0);
    s.BB_InitialHandleBBMark();
    const bool schemeStyle = m_detection != 0 && (m_style == BadBlockMgr::BBMARK_PAGECHECK ||
                                                  m_style == BadBlockMgr::BBMARK_TABLE);
    if (schemeStyle) {
        if (m_style == BadBlockMgr::BBMARK_TABLE)
            TablePass();
        else
            PageCheckPass();
        const unsigned active = theLM_Phapi.ActiveDUTMaskGet() & 0xFF;
        if (active == 0) return 1;
        if (s.BB_GetBadBlockInfo(table.data())) return 0;
        if (m_detection == 1) {
            m_host.EvtLogPost("BB mark style As error met\n");
            m_host.DutFailReport(7, static_cast<unsigned char>(active), 0, 0);
            return 1;
        }
        m_host.EvtLogPost("Use BBMARK_DEFAULT BB mark style As error met\n");
    }
    FactoryScan(table);
    return 0;
}

// Merges the scheme's lists into the table by setting bits, so blocks already found bad stay bad.
// A lane out of the job or without a list is skipped, and block numbers beyond the table are
// ignored.
void SchemeHarness::AddBlocksToMark(std::vector<unsigned char>& table) const
{
    const unsigned active = theLM_Phapi.ActiveDUTMaskGet();
    for (int lane = 0; lane < 4; ++lane) {
        if (!(active & (1u << lane)) || !m_markLists[lane]) continue;
        for (int k = 0; k < m_markCounts[lane]; ++k)
            if (m_markLists[lane][k] < table.size()) table[m_markLists[lane][k]] |= static_cast<unsigned char>(1u << lane);
    }
}

bool SchemeHarness::Detect()
{
    BadBlockMgr& s = Need();
    if (Scan(m_primary) != 0)
        m_host.ExceptionThrow(553, __LINE__, "harness", "Unknown error calling BadBlockMemUpdate");
    // Emptied before the query, so that a scheme which fills in nothing leaves counts of 0 and
    // null lists, which AddBlocksToMark passes over.
    m_markCounts.fill(0);
    m_markLists.fill(nullptr);
    m_markPage.assign(m_case.geo.PageBytes(), 0xFF);
    m_markPages = 0;
    m_markBadAnswer = s.GetBlocksToMarkBad(m_markCounts.data(), m_markLists.data(), m_markPage.data(), &m_markPages);
    // Merged before the reporting loop, so the scheme also hears about the blocks it wants marked.
    // An answer of 2 adds nothing.
    if (m_markBadAnswer != 2) AddBlocksToMark(m_primary);
    s.NewDevicesNotify();
    for (std::uint32_t b = 0; b < m_primary.size(); ++b) {
        if (!m_primary[b]) continue;
        // One call per block carries all its lanes: block 5, bad on lanes 0 and 3, is reported as
        // (0x9, 5). Blocks go out in ascending order.
        const int rc = s.ReportBadBlock(m_primary[b], b);
        if (rc == 0) continue;
        // The engine ends the job on a nonzero answer (553 "Unknown error
        // calling ReportBadBlock"), which a scheme gives only once its
        // socket failures have left no socket.
        if (m_host.LanesInJob() != 0)
            Violation("ReportBadBlock(" + std::to_string(m_primary[b]) + ", " + std::to_string(b) + ") answered " +
                      std::to_string(rc) + " with lanes left");
        // Leaves before the reset at the end of the method, so m_firstProgram is not set and the
        // records of an earlier job stay.
        m_detectResult = true;
        return true;
    }
    s.ReportBackBadBlock(m_primary.data());
    s.PostBadBlockInfo();
    m_detectResult = s.BadBlocksReadNotify();
    // Asked after BadBlocksReadNotify, since the scheme may fail sockets during that call, and the
    // answer is compared with what is left afterwards.
    const bool noneLeft = m_host.LanesInJob() == 0;
    if (m_detectResult != noneLeft)
        Violation(std::string("BadBlocksReadNotify answered ") + (m_detectResult ? "true" : "false") +
                  " with lanes left 0x" + std::to_string(m_host.LanesInJob()));
    // Blocks pre-programmed in the last job go back into the selection.
    for (std::uint32_t b : m_preProgSwitchedOut) m_host.BlockSelectSet(1, b, 1);
    if (!m_preProgSwitchedOut.empty()) m_host.BlockSelectCommit();
    m_preProgSwitchedOut.clear();
    m_preProg.clear();
    for (auto& lane : m_zeroFilled) lane.clear();
    m_zeroFillErase = false;
    // Set last, together with the emptied records, so the next Program starts with zero filling
    // and pre-programming exactly once.
    m_firstProgram = true;
    return m_detectResult;
}

// Each block the scheme names, on the physical blocks it names, through its
// own page lookup over a window of that one block: an image block from the
// image (and switched out of the program selection), any other block as
// erased bytes onto the last device block. Programmed and compared at once.
void SchemeHarness::PreProgram()
{
    BadBlockMgr& s = Need();
    const Geometry& g = m_case.geo;
    const int count = s.GetNumBlocksPreProg();
    bool changed = false;
    for (int i = 0; i < count; ++i) {
        std::array<unsigned long, 4> phys;
        phys.fill(kNoBlock);
        unsigned long b = s.GetPreProgBlock(static_cast<unsigned long>(i), phys.data());
        const unsigned active = theLM_Phapi.ActiveDUTMaskGet();
        bool named = true;
        // Only lanes in the job count; one of them with no block, or one outside the device, drops
        // the entry for all lanes.
        for (int lane = 0; lane < 4; ++lane)
            if ((active & (1u << lane)) && phys[lane] >= g.dev_blocks) named = false;
        if (!named) continue;   // the engine skips an entry without a block on every lane
        std::vector<std::uint8_t> buf(static_cast<std::size_t>(g.BlockBytes()), 0xFF);
        if (b < m_case.imageBlocks) {
            // A block that is not selected for programming is not pre-programmed either.
            if (!m_host.BlockSelectGet(1, b)) continue;
            const auto& img = m_host.Image();
            std::copy_n(img.begin() + static_cast<std::ptrdiff_t>(b * g.BlockBytes()), buf.size(), buf.begin());
            // Taken out of map 1 so that Walk does not program it again. The number is remembered
            // because the next full Detect has to put it back.
            m_host.BlockSelectSet(1, b, 0);
            m_preProgSwitchedOut.push_back(static_cast<std::uint32_t>(b));
            changed = true;
        } else {
            // The buffer keeps its 0xFF fill, and from here on b is the last block's number, 63 on
            // a 64-block device. Put therefore records it as the logical block too, while the data
            // still goes to the physical blocks the scheme named.
            b = g.dev_blocks - 1;
        }
        ImagePageInfo w{};
        const std::uint64_t off = b * g.BlockBytes();
        w.beg_data_p = buf.data();
        // Address of the last byte, the inclusive end that Read also expects of a window. The
        // window points into buf, so it must not be used after this round of the loop.
        w.last_data_p = reinterpret_cast<std::uintptr_t>(buf.data()) + buf.size() - 1;
        // The byte offset is split into two 32-bit halves. Block 2047 of ThisPart starts at 2047 *
        // 276480 = 565954560, which still fits the low half.
        w.img_offset_lo = static_cast<std::uint32_t>(off);
        w.img_offset_hi = static_cast<std::uint32_t>(off >> 32);
        w.first_block = static_cast<std::uint32_t>(b);
        w.num_blocks = 1;
        w.img_kind = IMG_KIND_ENGINE;
        w.seek_pos = SEEK_POS_NONE;
        m_preProg.push_back({static_cast<std::uint32_t>(b), phys});
        for (std::uint32_t p = 0; p < g.pages_per_blk; ++p) {
            const std::uint64_t bytes = static_cast<std::uint64_t>(s.NumWordsProgPerPageGet(b, p)) * g.WordBytes();
            BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
            unsigned char* data[4] = {};
            s.PageDataGet(b, p, mode, data, w);
            const std::string where = "pre-programmed block " + std::to_string(b) + " page " + std::to_string(p);
            if (bytes > g.PageBytes()) {
                Violation(where + ": " + std::to_string(bytes) + " bytes asked, page has " + std::to_string(g.PageBytes()));
                continue;
            }
            for (int lane = 0; lane < 4; ++lane) {
                if (!(theLM_Phapi.ActiveDUTMaskGet() & (1u << lane))) continue;
                const unsigned char* src = mode == BadBlockMgr::DATA_MODE_SHARED ? data[0] : data[lane];
                if (src) Put(lane, phys[lane], static_cast<std::uint32_t>(b), p, src, bytes, where + " lane " + std::to_string(lane));
            }
        }
    }
    if (changed) m_host.BlockSelectCommit();
}

unsigned SchemeHarness::PowerDown()
{
    BadBlockMgr& s = Need();
    unsigned mismatch = 0;
    // Emptied even if the rescan is switched off, so RescanTable() cannot show an older result.
    m_secondary.clear();
    // A host without this setting gets the rescan, as the default is 1. A Scan that fails skips
    // the comparison, and mismatch stays 0.
    if (HostSetting("Check BB Marker In DataFile", 1) != 0 && Scan(m_secondary) == 0) {
        // The power-up table had these blocks merged in by Detect. Here answer 1 merges them in
        // any case, answer 2 never, and another answer only if a Read was completed since the last
        // compared rescan.
        if (m_markBadAnswer == 1 || (m_markBadAnswer != 2 && m_readDone)) AddBlocksToMark(m_secondary);
        m_readDone = false;
        const unsigned active = theLM_Phapi.ActiveDUTMaskGet() & 0xFF;
        for (std::uint32_t b = 0; b < m_secondary.size() && b < m_primary.size(); ++b) {
            // Lanes that dropped out are masked off. For 0x3 at power-up and 0x1 now, the
            // difference is 0x2, so lane 1 is reported if it is still in the job.
            const unsigned diff = (m_primary[b] ^ m_secondary[b]) & active;
            if (!diff) continue;
            char line[96];
            std::snprintf(line, sizeof line, "Inconsistent Bad Block Info: Block %u was 0x%X, now it's 0x%X\n", b,
                          m_primary[b], m_secondary[b]);
            m_host.EvtLogPost(line);
            mismatch |= diff;
        }
    }
    // Reported once, after the loop, with all the changed lanes in one mask. Failing them inside
    // the loop could change the job while blocks are still being compared.
    if (mismatch) m_host.DutFailReport(6, static_cast<unsigned char>(mismatch), 0, 0);
    // Gets the same arrays that GetBlocksToMarkBad filled, also when no rescan ran. It has to stay
    // behind AddBlocksToMark, which still reads the lists.
    s.CleanUpGetBlocksToMarkBad(m_markCounts.data(), m_markLists.data());
    return mismatch;
}

void SchemeHarness::FillBadBlocksWithZeros()
{
    BadBlockMgr& s = Need();
    // A setting of 1 decides alone, and the scheme is then not asked.
    const bool fill = HostSetting("Fill bad block with zero", 0) == 1 || s.FillBadBlocksWithZeros() == 1;
    if (!fill) return;
    m_zeroFillErase = s.EraseBadBlockBeforeFillWithZeros() == 1;
    // Works from the power-up table, so blocks merged in by AddBlocksToMark are included, and each
    // lane's list comes out in ascending order.
    for (std::uint32_t b = 0; b < m_primary.size(); ++b)
        for (int lane = 0; lane < 4; ++lane)
            if (m_primary[b] & (1u << lane)) m_zeroFilled[lane].push_back(b);
}

}  // namespace schemetest
