/*
 * Turns a scheme's partition settings into three things: a table of block ranges, a selection of
 * blocks to program, and one logical-to-physical map per lane. The table comes first, from
 * ReadFixed, ReadCounted or SetEntry, and the checks, selection rules, maps and lookups all go
 * through Used() and the same Start, End and Length arrays. Check is meant to run before a Select
 * rule, because the ordered rules trust neighbouring entries. AllocateMaps must come before
 * MapLanes, which fills the maps and counts bad blocks that Short then compares with the Size.
 * Translate and the lane lookups read those maps until Release gives them back.
 */
#include "PartitionCore.h"

#include <cstdio>
#include <cstring>

#include "BadBlockMgr.h"
#include "ExcErrorMsg.h"
#include "SchemeHostMem.h"

// Both spellings serve as the snprintf format in FormatShortage, which passes two ints, so a new
// spelling needs exactly two %d, partition first and socket second.
const char* const PartitionCore::kShortageSkt = "Not enough blocks in partition %d on SKT %d \n";
const char* const PartitionCore::kShortageDut = "Not enough blocks in partition %d on DUT%d \n";

namespace {

// Only stages a change on selection map 1; each rule below has to end with BlockSelectCommit.
void Select(FlashProgAPI* api, std::uint64_t block, int on)
{
    api->BlockSelectSet(1, static_cast<unsigned long>(block), on);
}

// A linear scan, so the list may be in any order; the map walks call it once per candidate block.
bool Listed(const BB_LIST_ENTRY* list, std::uint32_t listed, std::uint64_t block)
{
    for (std::uint32_t i = 0; i < listed; ++i)
        if (list[i].bad_blk == block) return true;
    return false;
}

}  // namespace

// The number used in setting names and 553 texts: with the default first number 1, entry 0 is
// "Partition 1". The shortage line does not use it and counts from 0.
unsigned long PartitionCore::Numbered(std::uint32_t n) const
{
    return static_cast<unsigned long>(n) + m_firstNumber;
}

// The capacity is cut to kMaxEntries because it later bounds the loops over the fixed-size arrays.
PartitionCore::PartitionCore(const char* prefix, std::uint32_t capacity, const char* shortageLine)
    : m_prefix(prefix), m_shortageLine(shortageLine), m_capacity(capacity < kMaxEntries ? capacity : kMaxEntries)
{
    // A zeroed Start would mean block 0, so entries have to be marked unused explicitly.
    for (auto& s : m_start) s = kUnused;
}

// ------------------------------------------------------------ the table

void PartitionCore::ReadEntry(BadBlockMgr& mgr, FlashProgAPI* api, std::uint32_t n, std::uint32_t devBlocks,
                              std::uint32_t pagesPerBlock, const char* src)
{
    static const char* const kField[3] = {"Start", "End", "Length"};
    unsigned long v[3] = {};
    for (int f = 0; f < 3; ++f) {
        char name[64];
        std::snprintf(name, sizeof name, "%s %lu %s", m_prefix, Numbered(n), kField[f]);
        mgr.SFValueGetPrivate(name, &v[f], static_cast<unsigned short>(__LINE__), src);
    }
    std::uint32_t start = static_cast<std::uint32_t>(v[0]);
    std::uint32_t end = static_cast<std::uint32_t>(v[1]);
    std::uint32_t length = static_cast<std::uint32_t>(v[2]);
    // Converts pages to blocks. With 64 pages per block, Start 128, End 255 and Length 65 become
    // Start 2, End 3 and Length 2. Dividing would destroy the kUnused marker, so this is only for
    // counted tables, where Used() does not look at Start.
    if (pagesPerBlock > 1) {
        start /= pagesPerBlock;
        end /= pagesPerBlock;
        length = length / pagesPerBlock + (length % pagesPerBlock ? 1 : 0);
    }
    // The Start has to be stored before the End test below, because Used(n) reads it.
    m_start[n] = start;
    m_end[n] = end;
    m_length[n] = length;
    // For an unused entry with Start and End both 0xFFFFFFFF this wraps to 0.
    m_size[n] = end - start + 1;
    // An unused entry may leave End at 0xFFFFFFFF; a used one may not.
    if ((end != kUnused || Used(n)) && end >= devBlocks)
        api->ExceptionThrow(553, __LINE__, src, "Partition End Address exceeds device size.");
}

void PartitionCore::ReadFixed(BadBlockMgr& mgr, FlashProgAPI* api, std::uint32_t devBlocks, const char* src)
{
    ReadFixed(mgr, api, devBlocks, m_capacity, src);
}

void PartitionCore::ReadFixed(BadBlockMgr& mgr, FlashProgAPI* api, std::uint32_t devBlocks, std::uint32_t count,
                              const char* src)
{
    // Both m_counted and m_count are set before ReadEntry runs, since Used() depends on them
    // during its End check.
    m_counted = false;
    m_count = count < m_capacity ? count : m_capacity;
    // Clears entries left from an earlier, longer read.
    for (std::uint32_t n = m_count; n < kMaxEntries; ++n) m_start[n] = kUnused;
    for (std::uint32_t n = 0; n < m_count; ++n) ReadEntry(mgr, api, n, devBlocks, 1, src);
}

void PartitionCore::ReadCounted(BadBlockMgr& mgr, FlashProgAPI* api, std::uint32_t devBlocks,
                                std::uint32_t pagesPerBlock, bool zeroAllowed, const char* src)
{
    char name[64];
    std::snprintf(name, sizeof name, "%s Number", m_prefix);
    unsigned long number = 0;
    mgr.SFValueGetPrivate(name, &number, static_cast<unsigned short>(__LINE__), src);
    // More entries than the table holds, or none where the layout needs one.
    if (number > m_capacity || (number == 0 && !zeroAllowed)) {
        // The name still holds "<prefix> Number", so the message quotes the setting exactly as it
        // was looked up.
        char text[96];
        std::snprintf(text, sizeof text, "Unexpected setting for %s", name);
        api->ExceptionThrow(553, __LINE__, src, text);
    }
    m_counted = true;
    m_count = static_cast<std::uint32_t>(number);
    for (std::uint32_t n = m_count; n < kMaxEntries; ++n) m_start[n] = kUnused;
    for (std::uint32_t n = 0; n < m_count; ++n) ReadEntry(mgr, api, n, devBlocks, pagesPerBlock, src);
}

void PartitionCore::SetEntry(std::uint32_t n, std::uint32_t start, std::uint32_t end, std::uint32_t length)
{
    if (n >= m_capacity) return;
    m_counted = false;
    // The whole capacity counts as read, so entries not set yet are told apart only by their
    // kUnused Start.
    m_count = m_capacity;
    m_start[n] = start;
    m_end[n] = end;
    m_length[n] = length;
    m_size[n] = end - start + 1;
}

void PartitionCore::Check(FlashProgAPI* api, bool ordered, const char* src, bool lengthWithinSize) const
{
    char text[128];
    // Throws whatever was last formatted into text, so each test fills the buffer just before
    // calling it.
    auto fail = [&](int line) { api->ExceptionThrow(553, line, src, text); };
    for (std::uint32_t n = 0; n < m_count; ++n) {
        if (!Used(n)) continue;
        if (m_start[n] > m_end[n]) {
            std::snprintf(text, sizeof text, "%s %lu Start lies after its End.", m_prefix, Numbered(n));
            fail(__LINE__);
        }
        if (lengthWithinSize && m_length[n] > m_size[n]) {
            std::snprintf(text, sizeof text, "%s %lu Length exceeds the partition.", m_prefix, Numbered(n));
            fail(__LINE__);
        }
    }
    if (ordered) {
        bool gapSeen = false;
        // Index of the last used entry, -1 before the first one.
        int prev = -1;
        for (std::uint32_t n = 0; n < m_count; ++n) {
            if (!Used(n)) {
                gapSeen = true;
                continue;
            }
            if (gapSeen) {
                std::snprintf(text, sizeof text, "%s %lu is used after an unused partition.", m_prefix, Numbered(n));
                fail(__LINE__);
            }
            // Equal Starts pass here and are caught by the overlap test below.
            if (prev >= 0 && m_start[n] < m_start[prev]) {
                std::snprintf(text, sizeof text, "%s %lu lies before %s %lu.", m_prefix, Numbered(n), m_prefix,
                              Numbered(static_cast<std::uint32_t>(prev)));
                fail(__LINE__);
            }
            prev = static_cast<int>(n);
        }
    }
    // Compares each pair of used entries once. Ranges include their End: 0..9 and 10..19 are
    // apart, 0..10 and 10..19 overlap in block 10.
    for (std::uint32_t n = 0; n < m_count; ++n) {
        if (!Used(n)) continue;
        for (std::uint32_t m = 0; m < n; ++m) {
            if (!Used(m) || m_start[n] > m_end[m] || m_start[m] > m_end[n]) continue;
            std::snprintf(text, sizeof text, "%s %lu overlaps %s %lu.", m_prefix, Numbered(n), m_prefix, Numbered(m));
            fail(__LINE__);
        }
    }
}

void PartitionCore::CheckStartAndLength(FlashProgAPI* api, std::uint32_t devBlocks, const char* src) const
{
    for (std::uint32_t n = 0; n < m_count; ++n) {
        if (!Used(n)) continue;
        // The signed cast rejects Starts from 0x80000000 up as negative.
        if (static_cast<std::int32_t>(m_start[n]) < 0 || m_start[n] > devBlocks)
            api->ExceptionThrow(553, __LINE__, src, "Partition Start Address is invalid value.");
        // DataEnd is one past the last data block, so equality is allowed: on 1024 blocks, Start
        // 1000 with Length 24 just fits.
        if (DataEnd(n) > devBlocks) api->ExceptionThrow(553, __LINE__, src, "Partition Length is invalid value.");
    }
}

// ------------------------------------------------------------ selection

void PartitionCore::SelectStepDown(FlashProgAPI* api, std::uint32_t devBlocks, bool lastTail, bool commitEach,
                                   bool unusedFirstKeepsAll)
{
    // Each step clears the blocks between the previous entry's data and this entry's Start. With
    // entry 0 at 0..19, Length 10, entry 1 at 20..29, Length 5, and 40 blocks, step 1 switches out
    // 39..25 and then 19..10, and step 0 switches out nothing.
    for (std::uint32_t n = m_count; n-- > 0;) {
        std::uint64_t from = 0;  // blocks [from, to) are switched out, highest first
        std::uint64_t to = 0;
        if (!Used(n)) {
            if (n == 0) {
                if (!unusedFirstKeepsAll) to = devBlocks;  // no partition at all: nothing is programmed
            } else if (Used(n - 1)) {
                // The first unused entry after the used ones clears the tail; further unused
                // entries find an unused neighbour and leave the range empty.
                from = DataEnd(n - 1);
                to = devBlocks;  // the tail after the last partition's data
            }
        } else {
            // With the table full to its last entry there is no unused entry to clear the tail, so
            // it is done here.
            if (n == m_count - 1 && lastTail)
                for (std::uint64_t b = devBlocks; b-- > DataEnd(n);) Select(api, b, 0);
            from = n == 0 ? 0 : DataEnd(n - 1);
            to = m_start[n];
        }
        m_gap[n] = static_cast<std::uint32_t>(to - from);
        // The test comes before the decrement, so the loop also ends correctly when from is 0.
        for (std::uint64_t b = to; b-- > from;) Select(api, b, 0);
        if (commitEach) api->BlockSelectCommit();
    }
    if (!commitEach) api->BlockSelectCommit();
}

// Tests each block against every used entry, so the table need not be in order.
void PartitionCore::SelectDataOnly(FlashProgAPI* api, std::uint32_t devBlocks)
{
    for (std::uint64_t b = 0; b < devBlocks; ++b) {
        bool data = false;
        for (std::uint32_t n = 0; n < m_count && !data; ++n) data = Used(n) && DataFirst(n) <= b && b < DataEnd(n);
        if (!data) Select(api, b, 0);
    }
    api->BlockSelectCommit();
}

void PartitionCore::SelectReserveThenOutside(FlashProgAPI* api, std::uint32_t devBlocks, std::uint32_t fromEntry,
                                             bool outside)
{
    for (std::uint32_t n = m_count; n-- > fromEntry;) {
        if (!Used(n)) continue;
        // Here the gap is the entry's own reserve; SelectStepDown stores the width of the range it
        // clears for the step instead.
        m_gap[n] = m_size[n] - m_length[n];
        for (std::uint64_t b = m_end[n] + 1ull; b-- > DataEnd(n);) Select(api, b, 0);
    }
    if (outside) {
        // Walks the device and the table together, so the entries must ascend. An unused entry's
        // Start of 0xFFFFFFFF is never reached, and everything from there on counts as outside.
        std::uint32_t j = 0;
        for (std::uint64_t k = 0; k < devBlocks; ++k) {
            if (j == m_count || k < m_start[j]) {
                Select(api, k, 0);
            } else {
                // Jumps to the entry's End and the loop's ++k steps past it, leaving the inside of
                // the entry untouched.
                k = m_end[j];
                ++j;
            }
        }
    }
    api->BlockSelectCommit();
}

void PartitionCore::SelectAllOutDataIn(FlashProgAPI* api, std::uint32_t devBlocks)
{
    // Unlike the other rules, this one can switch on data blocks the host had left out, so the
    // clearing pass must come first.
    for (std::uint64_t b = 0; b < devBlocks; ++b) Select(api, b, 0);
    for (std::uint32_t n = 0; n < m_count; ++n)
        if (Used(n))
            for (std::uint64_t b = DataFirst(n); b < DataEnd(n); ++b) Select(api, b, 1);
    api->BlockSelectCommit();
}

// ------------------------------------------------------------ maps

void PartitionCore::AllocateMaps(FlashProgAPI* api, std::uint32_t devBlocks, const char* src)
{
    // Lanes that already have a map keep it; the 0xFF fill makes every new entry kNoBlock.
    for (auto& map : m_map)
        if (!map)
            map =
                SchemeHostAllocFilled<std::uint32_t>(api, static_cast<std::size_t>(devBlocks) * 4, 0xFF, src, __LINE__);
    m_mapBlocks = devBlocks;
}

void PartitionCore::Release(FlashProgAPI* api)
{
    for (auto& map : m_map) SchemeHostFree(api, map);
    // With zero map blocks, Translate, SetMapEntry and the lane lookups treat every logical block
    // as out of range.
    m_mapBlocks = 0;
}

void PartitionCore::MapLane(int lane, const BB_LIST_ENTRY* list, std::uint32_t listed, std::uint32_t devBlocks,
                            const PairRange& pairs, const char* src)
{
    std::uint32_t* map = m_map[lane];
    if (!list) listed = 0;
    // Counts are reset before the missing-map return, so Short never sees those of an earlier
    // list.
    for (std::uint32_t n = 0; n < m_count; ++n) m_bad[lane][n] = 0;
    if (!map) return;
    if (m_identityOutside)
        for (std::uint32_t k = 0; k < m_mapBlocks; ++k) map[k] = k;
    else
        std::memset(map, 0xFF, static_cast<std::size_t>(m_mapBlocks) * 4);
    bool pairedSeen = false;
    for (std::uint32_t n = 0; n < m_count; ++n) {
        if (!Used(n)) continue;
        const std::uint32_t start = m_start[n];
        const std::uint32_t end = m_end[n];
        for (std::uint32_t i = 0; i < listed; ++i)
            if (start <= list[i].bad_blk && list[i].bad_blk <= end) ++m_bad[lane][n];
        if (end >= devBlocks || end >= m_mapBlocks || DataEnd(n) > m_mapBlocks)
            ExcErrorMsg(32, __LINE__, src, "assert failed: endPart<m_dev_blocks");
        if (static_cast<std::int32_t>(start) < 0) ExcErrorMsg(32, __LINE__, src, "assert failed: logBlock>=0");
        // The pair range counts only where it lies wholly inside the entry.
        if (!(pairs.on && start <= pairs.first && pairs.last <= end)) {
            WalkEntry(map, n, list, listed, false);
            continue;
        }
        pairedSeen = true;
        std::uint64_t p = start;
        // Single and paired steps share one candidate p. With Start 100, pairs 100..103 and block
        // 101 bad, the pair 100/101 is dropped whole: logical 100..103 land on 102..105. An odd
        // block left at the end of the pair range takes the single step.
        for (std::uint64_t k = start; k <= end;) {
            if (pairs.first <= k && k + 1 <= pairs.last) {
                while (Listed(list, listed, p) || Listed(list, listed, p + 1)) p += 2;
                map[k] = static_cast<std::uint32_t>(p);
                map[k + 1] = static_cast<std::uint32_t>(p + 1);
                k += 2;
                p += 2;
            } else {
                while (Listed(list, listed, p)) ++p;
                map[k] = static_cast<std::uint32_t>(p);
                ++k;
                ++p;
            }
        }
    }
    // Data running past an entry's End (a data offset, or more data than
    // blocks) lie in the next entry's logical blocks: data win.
    if (!pairedSeen)
        for (std::uint32_t n = 0; n < m_count; ++n)
            if (Used(n)) WalkEntry(map, n, list, listed, true);
}

void PartitionCore::WalkEntry(std::uint32_t* map, std::uint32_t n, const BB_LIST_ENTRY* list, std::uint32_t listed,
                              bool dataOnly) const
{
    const std::uint64_t start = m_start[n];
    // Goes on past End when the data do. The Length test matters because an empty entry at Start 0
    // without offset has DataEnd 0, and subtracting 1 would wrap.
    const std::uint64_t last = m_length[n] && DataEnd(n) - 1 > m_end[n] ? DataEnd(n) - 1 : m_end[n];
    const bool oneToOne = n == 0 && m_firstOneToOne;
    // The candidate starts `offset` blocks below Start; blocks below Start
    // are not tested against the list (they are never data).
    std::int64_t p = static_cast<std::int64_t>(start) - m_offset;
    // Both counters advance together, and p gains only by skipping. With Start 100 and block 102
    // bad, logical 102 gets 103 and 103 gets 104. With offset 2, logical 100 starts at 98 and the
    // first data block, logical 102, takes 100 if it is good.
    for (std::uint64_t k = start; k <= last; ++k, ++p) {
        if (oneToOne) {
            if (p >= 0 && Listed(list, listed, static_cast<std::uint64_t>(p))) {
                // The bad block is not skipped but leaves a hole, so later logical blocks keep
                // their fixed distance.
                if (!dataOnly || (DataFirst(n) <= k && k < DataEnd(n))) map[k] = kNoBlock;
                continue;
            }
        } else if (p >= static_cast<std::int64_t>(start)) {
            while (Listed(list, listed, static_cast<std::uint64_t>(p))) ++p;
        }
        // Sits after the skipping, because p must pass the bad blocks even for logical blocks this
        // pass does not write.
        if (dataOnly && (k < DataFirst(n) || k >= DataEnd(n))) continue;
        // Reserve blocks may land past End (or the device); they are never
        // selected and never given data.
        map[k] = p < 0 ? kNoBlock : static_cast<std::uint32_t>(p);
    }
}

bool PartitionCore::Short(int lane, std::uint32_t n) const
{
    // A one-to-one entry never moves its data, so bad blocks in it cannot use up a reserve.
    if (!Used(n) || (n == 0 && m_firstOneToOne)) return false;
    // Wide and signed in effect: a Length above the Size is short too.
    if (static_cast<std::uint64_t>(m_bad[lane][n]) + m_length[n] > m_size[n]) return true;
    // Pair steps use more blocks than the bad blocks they skip.
    const std::uint32_t* map = m_map[lane];
    // Looks at where the last data block really landed. kNoBlock is the largest value, so a last
    // data block without a place counts as short too.
    return map && m_length[n] > 0 && DataEnd(n) - 1 < m_mapBlocks && map[DataEnd(n) - 1] > m_end[n];
}

void PartitionCore::FormatShortage(char* text, std::size_t size, int lane, std::uint32_t n) const
{
    std::snprintf(text, size, m_shortageLine, static_cast<int>(n),
                  static_cast<int>(BadBlockMgr::SocketNumChange(static_cast<unsigned long>(lane) + 1)));
}

void PartitionCore::IdentityMaps()
{
    for (auto* map : m_map)
        if (map)
            for (std::uint32_t k = 0; k < m_mapBlocks; ++k) map[k] = k;
}

void PartitionCore::SetMapEntry(int lane, std::uint32_t logical, std::uint32_t physical)
{
    if (lane < 0 || lane >= kLanes || !m_map[lane] || logical >= m_mapBlocks) return;
    m_map[lane][logical] = physical;
}

void PartitionCore::Translate(unsigned long logical, unsigned long* physical) const
{
    for (int s = 0; s < kLanes; ++s) {
        // A lane without a map and a logical block past the maps both give kNoBlock, which the
        // next line keeps away from the callback.
        const std::uint32_t v = m_map[s] && logical < m_mapBlocks ? m_map[s][logical] : kNoBlock;
        physical[s] = v != kNoBlock && m_toDevice ? m_toDevice(v, m_toDeviceCtx) : v;
    }
}

// ------------------------------------------------------------ lookups

int PartitionCore::EntryOf(std::uint32_t logical) const
{
    // Data are searched first because an offset can push them into the next entry's range. With
    // entry 0 at 0..9, Length 9 and offset 2, its data are 2..10, so logical 10 belongs to entry 0
    // even if entry 1 starts at 10.
    for (std::uint32_t n = 0; n < m_count; ++n)
        if (Used(n) && DataFirst(n) <= logical && logical < DataEnd(n)) return static_cast<int>(n);
    for (std::uint32_t n = 0; n < m_count; ++n)
        if (Used(n) && m_start[n] <= logical && logical <= m_end[n]) return static_cast<int>(n);
    return -1;
}

bool PartitionCore::LaneInEntry(int lane, int n, std::uint32_t logical) const
{
    // The negative index has to be ruled out before n is used on the table.
    if (n < 0 || !m_map[lane] || logical >= m_mapBlocks) return false;
    const std::uint32_t p = m_map[lane][logical];
    // kNoBlock lies above a used entry's End, so an unmapped block fails here without a test of
    // its own.
    return m_start[n] <= p && p <= m_end[n];
}

bool PartitionCore::LaneInside(int lane, std::uint32_t logical) const
{
    return LaneInEntry(lane, EntryOf(logical), logical);
}

unsigned PartitionCore::InsideLaneMask(std::uint32_t logical) const
{
    unsigned inside = 0;
    // The entry depends only on the logical block, so one lookup serves all lanes.
    const int n = EntryOf(logical);
    if (n < 0) return 0;
    for (int s = 0; s < kLanes; ++s)
        if (LaneInEntry(s, n, logical)) inside |= 1u << s;
    return inside;
}

bool PartitionCore::InsideOnLanes(std::uint32_t logical, unsigned laneMask) const
{
    const int n = EntryOf(logical);
    if (n < 0) return false;
    // An empty lane mask gives true as long as some entry holds the block.
    for (int s = 0; s < kLanes; ++s)
        if ((laneMask & (1u << s)) && !LaneInEntry(s, n, logical)) return false;
    return true;
}
