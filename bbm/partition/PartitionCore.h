// The partition machinery shared by every partition scheme: the table of
// partitions read from the host's settings, the checks that make a table
// safe to lay out, the three selection rules, the per-lane skip maps with
// their shortage reports and the lookups the page and read operations need.
//
// A scheme owns one PartitionCore as a member instead of inheriting it, so
// schemes on any base (BBMgr_Qualcomm, BBMgr_Skip, later ones) reuse the
// same algorithms. The core is no scheme: it adds no virtual slot and no
// destructor line; its maps come from the host and go back through
// Release(), which the owning scheme's destructor calls.
//
// Block numbers. Logical blocks are image blocks and index the maps
// directly: entry n covers logical blocks Start..End, its data are logical
// Start..Start+Length-1, the rest of it is its reserve. Each lane's map
// sends logical k of entry n to the (k - Start)-th good block from Start
// (bad blocks are skipped inside each partition on its own), so the data of
// every partition begin at its Start whatever the bad blocks elsewhere.
//
//   block  0 ....... Start[0] ... data ... | reserve | End[0] ... Start[1] ...
//          outside    \__ entry 0: Size = End - Start + 1, Length data __/
#pragma once
#include <cstddef>
#include <cstdint>

#include "ProgAPI.h"
#include "SkipRule.h"

class BadBlockMgr;

class PartitionCore {
public:
    static constexpr int kLanes = 4;
    static constexpr std::uint32_t kMaxEntries = 28;
    static constexpr std::uint32_t kUnused = 0xFFFFFFFFu;   // a Start that marks an entry unused
    static constexpr std::uint32_t kNoBlock = 0xFFFFFFFFu;  // map entry of a block no partition covers

    // The shortage line's two spellings, by family: partition n counted
    // from 0, then the socket number (4 - lane).
    static const char* const kShortageSkt;  // "Not enough blocks in partition %d on SKT %d \n"
    static const char* const kShortageDut;  // "Not enough blocks in partition %d on DUT%d \n"

    // A range of blocks whose logical blocks are laid out in pairs: one
    // bad block in a pair's candidates moves the whole pair on by two.
    struct PairRange {
        bool on = false;
        std::uint32_t first = 0;
        std::uint32_t last = 0;
    };

    // `prefix` names the settings ("QMP Partition" reads "QMP Partition 1
    // Start" ...); `capacity` entries at most (<= kMaxEntries).
    PartitionCore(const char* prefix, std::uint32_t capacity, const char* shortageLine);

    PartitionCore(const PartitionCore&) = delete;
    PartitionCore& operator=(const PartitionCore&) = delete;

    // ---- the table from the settings (all through SFValueGetPrivate, so a
    // missing one raises 553 "Missing parameter: %s" with `src`) ----

    // Every entry's Start, End and Length in blocks, entry by entry; a
    // Start of 0xFFFFFFFF leaves the entry unused.
    void ReadFixed(BadBlockMgr& mgr, FlashProgAPI* api, std::uint32_t devBlocks, const char* src);
    // The same for the first `count` entries only (<= the capacity).
    void ReadFixed(BadBlockMgr& mgr, FlashProgAPI* api, std::uint32_t devBlocks, std::uint32_t count, const char* src);
    // Setting names number the entries from `first` (1 unless told).
    void NumberFrom(std::uint32_t first) { m_firstNumber = first; }
    // "<prefix> Number" entries in use (above the capacity, or 0 when
    // zeroAllowed is false: 553 "Unexpected setting for <name>"), then
    // their bounds in pages: Start and End to the block holding them,
    // Length to whole blocks rounded up. Every counted entry is in use.
    void ReadCounted(BadBlockMgr& mgr, FlashProgAPI* api, std::uint32_t devBlocks, std::uint32_t pagesPerBlock,
                     bool zeroAllowed, const char* src);

    // For a family that reads and checks its table itself: entry n as
    // ReadFixed would leave it (a Start of kUnused leaves it unused); the
    // table then holds every entry.
    void SetEntry(std::uint32_t n, std::uint32_t start, std::uint32_t end, std::uint32_t length);

    // Raises 553 for a used entry with Start above End, with a Length above
    // its Size or overlapping another used entry; with `ordered`, also for
    // used entries out of ascending order or a used entry after an unused
    // one. Called before any selection change.
    // Without `lengthWithinSize` a Length above its Size is left to the
    // shortage report instead.
    void Check(FlashProgAPI* api, bool ordered, const char* src, bool lengthWithinSize = true) const;
    // Raises 553 "<prefix> n data run past the device end." for a used
    // entry whose data (after the data offset) reach devBlocks.
    void CheckDataInDevice(FlashProgAPI* api, std::uint32_t devBlocks, const char* src) const;
    // The strict checks of the IECC-style layouts, in their order and with
    // their texts (unsigned, for every entry whose End is set): End past
    // the device, End before Start, Length above Size, Start not after the
    // previous entry's End (an unused previous entry counts as overlap).
    void CheckStrict(FlashProgAPI* api, std::uint32_t devBlocks, const char* src) const;
    // Index of the highest used entry + 1 (0 when none).
    std::uint32_t UsedPrefix() const;

    // Raises 553 for a used entry whose Start lies below 0 or above
    // devBlocks ("Partition Start Address is invalid value.") or whose
    // Start + Length lies above devBlocks ("Partition Length is invalid
    // value."); the sum is taken wide so that it cannot wrap.
    void CheckStartAndLength(FlashProgAPI* api, std::uint32_t devBlocks, const char* src) const;

    // ---- selection of map 1 (program, verify, blank check) ----

    // Step-down rule, entry 15 (the last) down to 0, one commit per step:
    // only the data blocks of the used entries stay as the host selected
    // them. Needs a checked, ordered table.
    // Without `lastTail` the blocks after the last entry's data stay
    // selected; without `commitEach` a single commit ends the rule. An
    // unused entry 0 switches the whole device out unless
    // `unusedFirstKeepsAll` (a family whose later entries may be used then).
    void SelectStepDown(FlashProgAPI* api, std::uint32_t devBlocks, bool lastTail = true, bool commitEach = true,
                        bool unusedFirstKeepsAll = false);
    // Every block that is no used entry's data (after the data offset)
    // switched out; one commit.
    void SelectDataOnly(FlashProgAPI* api, std::uint32_t devBlocks);
    // The reserve blocks of the used entries, the last down to `fromEntry`,
    // switched out, then (with `outside`) every block outside the entries;
    // one commit for all, including changes staged before the call.
    void SelectReserveThenOutside(FlashProgAPI* api, std::uint32_t devBlocks, std::uint32_t fromEntry, bool outside);
    // Every block switched out, the data blocks of the used entries back
    // in; one commit.
    void SelectAllOutDataIn(FlashProgAPI* api, std::uint32_t devBlocks);

    // ---- maps ----

    // Image data begin `blocks` after each entry's Start (a header of whole
    // blocks in front of the partition data): data block j of entry n is
    // logical Start + blocks + j and lands on the j-th good block from
    // Start, past End too, and no other entry's walk overwrites it. The
    // logical blocks Start .. Start + blocks - 1 take the blocks below
    // Start (none below block 0); they are no data and never selected.
    void SetDataOffset(std::uint32_t blocks) { m_offset = blocks; }
    std::uint32_t DataOffset() const { return m_offset; }
    // Entry 0 maps logical k to k - offset one to one, without shortage
    // report; a bad block leaves its logical block without a block
    // (kNoBlock) on that lane.
    void FirstOneToOne(bool on) { m_firstOneToOne = on; }
    // The maps hold blocks of a remapped address space (the partitions'
    // numbers); Translate hands out toDevice(block, ctx), kNoBlock staying.
    using DeviceBlockFn = std::uint32_t (*)(std::uint32_t block, const void* ctx);
    void SetDeviceBlocks(DeviceBlockFn toDevice, const void* ctx)
    {
        m_toDevice = toDevice;
        m_toDeviceCtx = ctx;
    }

    // Blocks outside every partition map to kNoBlock (the default) or, for
    // layouts that program them one to one, to themselves.
    void MapOutsideAsIdentity(bool on) { m_identityOutside = on; }
    // A map of devBlocks entries for every lane that has none (553 "No
    // enough memory allocated" when the host has no memory).
    void AllocateMaps(FlashProgAPI* api, std::uint32_t devBlocks, const char* src);
    // Gives the maps back to the host.
    void Release(FlashProgAPI* api);

    // Rebuilds every lane's map from its bad-block list (any order) and
    // recounts the bad blocks inside each used entry. A lane whose bad
    // blocks inside an entry exceed its reserve, or whose last data block
    // lands past the entry's End, gets the shortage line through
    // report(lane, text), which answers true when no socket is left; the
    // lane's map is filled all the same. True when a report said so.
    template <class Report>
    bool MapLanes(const BB_LIST_ENTRY* const lists[kLanes], const std::uint32_t listed[kLanes], std::uint32_t devBlocks,
                  const PairRange& pairs, Report&& report, const char* src)
    {
        bool noneLeft = false;
        for (int lane = 0; lane < kLanes; ++lane) {
            MapLane(lane, lists[lane], listed[lane], devBlocks, pairs, src);
            for (std::uint32_t n = 0; n < m_count; ++n) {
                if (!Short(lane, n)) continue;
                char text[96];
                FormatShortage(text, sizeof text, lane, n);
                if (report(lane, static_cast<const char*>(text))) noneLeft = true;
            }
        }
        return noneLeft;
    }

    // The shortage line of entry n on lane `lane`, as MapLanes reports it.
    void FormatShortage(char* text, std::size_t size, int lane, std::uint32_t n) const;

    // Every lane's map to the identity: the layout of a scheme that reads
    // its devices' tables through its maps before any detection filled them.
    void IdentityMaps();
    // One entry of a lane's map, for layouts that place some blocks by a
    // rule of their own after MapLanes (out-of-range arguments are ignored).
    void SetMapEntry(int lane, std::uint32_t logical, std::uint32_t physical);

    // physical[s] = lane s's map entry for `logical` as a device block
    // (kNoBlock past the maps).
    void Translate(unsigned long logical, unsigned long* physical) const;

    // ---- lookups ----

    // The used entry whose data hold `logical`, else the one whose blocks
    // Start..End hold it, or -1.
    int EntryOf(std::uint32_t logical) const;
    // True when lane `lane` maps `logical` onto a block inside the entry
    // that holds it: the only blocks a lane may be given data for.
    bool LaneInside(int lane, std::uint32_t logical) const;
    // The lanes (bit s = lane s) for which LaneInside holds.
    unsigned InsideLaneMask(std::uint32_t logical) const;
    // LaneInside for every lane of `laneMask`, and some entry holds it.
    bool InsideOnLanes(std::uint32_t logical, unsigned laneMask) const;

    // ---- the table itself, for the schemes built on the core ----
    std::uint32_t Count() const { return m_count; }
    bool Used(std::uint32_t n) const { return n < m_count && (m_counted || m_start[n] != kUnused); }
    std::uint32_t Start(std::uint32_t n) const { return m_start[n]; }
    std::uint32_t End(std::uint32_t n) const { return m_end[n]; }
    std::uint32_t Length(std::uint32_t n) const { return m_length[n]; }
    std::uint32_t Size(std::uint32_t n) const { return m_size[n]; }
    std::uint32_t Gap(std::uint32_t n) const { return m_gap[n]; }
    std::uint32_t BadBlocks(int lane, std::uint32_t n) const { return m_bad[lane][n]; }
    // First logical block of entry n's data: Start + the data offset.
    std::uint64_t DataFirst(std::uint32_t n) const { return static_cast<std::uint64_t>(m_start[n]) + m_offset; }
    // One past the last: DataFirst + Length, wide so it cannot wrap.
    std::uint64_t DataEnd(std::uint32_t n) const { return DataFirst(n) + m_length[n]; }

    // ---- job-log tables ----
    // "Skt P StartB EndB Size BB" before entry 0, then for a used entry
    // n: socket 4 - lane, n, Start, End, Length and its bad blocks.
    void PostPartitionTable(FlashProgAPI* api, int lane, std::uint32_t n) const;
    // "SKT:%d, Blocks mapped %d --> %d" for each listed bad block.
    void PostMappedBlocks(FlashProgAPI* api, int lane, const BB_LIST_ENTRY* list, std::uint32_t listed) const;
    void SetLength(std::uint32_t n, std::uint32_t blocks) { m_length[n] = blocks; }
    const std::uint32_t* Map(int lane) const { return m_map[lane]; }

private:
    void ReadEntry(BadBlockMgr& mgr, FlashProgAPI* api, std::uint32_t n, std::uint32_t devBlocks,
                   std::uint32_t pagesPerBlock, const char* src);
    void MapLane(int lane, const BB_LIST_ENTRY* list, std::uint32_t listed, std::uint32_t devBlocks,
                 const PairRange& pairs, const char* src);
    // One entry's skip walk; with dataOnly only its data entries are written.
    void WalkEntry(std::uint32_t* map, std::uint32_t n, const BB_LIST_ENTRY* list, std::uint32_t listed,
                   bool dataOnly) const;
    bool Short(int lane, std::uint32_t n) const;
    // LaneInside for `logical` once its entry n (EntryOf, -1: none) is known.
    bool LaneInEntry(int lane, int n, std::uint32_t logical) const;
    unsigned long Numbered(std::uint32_t n) const;

    const char* m_prefix;
    const char* m_shortageLine;
    std::uint32_t m_capacity;
    std::uint32_t m_count = 0;  // entries read (the fixed table's all, or the number in use)
    bool m_counted = false;     // every entry read is in use
    bool m_identityOutside = false;
    bool m_firstOneToOne = false;
    std::uint32_t m_firstNumber = 1;
    std::uint32_t m_offset = 0;
    DeviceBlockFn m_toDevice = nullptr;
    const void* m_toDeviceCtx = nullptr;
    std::uint32_t m_mapBlocks = 0;
    std::uint32_t m_start[kMaxEntries] = {};
    std::uint32_t m_end[kMaxEntries] = {};
    std::uint32_t m_length[kMaxEntries] = {};
    std::uint32_t m_size[kMaxEntries] = {};
    std::uint32_t m_gap[kMaxEntries] = {};
    std::uint32_t m_bad[kLanes][kMaxEntries] = {};
    std::uint32_t* m_map[kLanes] = {};
};
