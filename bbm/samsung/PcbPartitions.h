// The partition list of the "XSRPARTI" page: up to 31 entries of four
// settings each ("Partition 1 ID", "Partition 1 Attribute", "Partition 1
// Start", "Partition 1 Length", then 2, 3, ...), read either as a counted
// list or up to the first missing setting, and their table entries.
#pragma once
#include <cstdint>

#include "BadBlockMgr.h"
#include "PcbPages.h"

struct PcbPartitions {
    std::uint32_t id[pcb::kMaxPartitions] = {};
    std::uint32_t attribute[pcb::kMaxPartitions] = {};
    std::uint32_t start[pcb::kMaxPartitions] = {};
    std::uint32_t length[pcb::kMaxPartitions] = {};
    std::uint32_t read = 0;   // complete entries read
    pcb::PartitionEntry table[pcb::kMaxPartitions] = {};

    // "NumOfPartEntry" (0 to 31, else 553 "Unexpected setting for
    // NumOfPartEntry"), then that many entries, every setting mandatory.
    void ReadCounted(BadBlockMgr& s, FlashProgAPI* api, const char* src);
    // Entries 1 to 31 until the first missing setting (which ends the list
    // without ending the job); when it ended early, the two job-log lines
    // naming the count and the last complete entry (zeros when none).
    void ReadGuarded(BadBlockMgr& s, FlashProgAPI* api, const char* src);
    // One more than the entries read with a nonzero Start, at most 31: the
    // table and the page hold 31, which 31 started entries would pass.
    std::uint32_t CountFromStarts() const;
    // Table entries 0 to n - 1 from the entries as read.
    void BuildTable(std::uint32_t n);
    // The same, with "Partition Table Format start size" read for every
    // entry: nonzero makes Start and Length byte counts, divided by
    // `blockBytes`.
    void BuildTableConverted(BadBlockMgr& s, const char* src, std::uint32_t n, std::uint32_t blockBytes);
};
