// The mechanisms every reserve-area remapping scheme shares: a lane's bad
// blocks are replaced by good blocks of a reserve, handed out one after
// another from one end of it, and the data of a bad block are found again
// through the lane's list of {bad block, replacement} entries.
//
//   reserve counted up:    first -> first+1 -> ...   (skipping listed blocks)
//   reserve counted down:  first -> first-1 -> ...   (skipping listed blocks)
//
// A scheme keeps its own layout (where the reserve lies, which listed
// blocks get a replacement, what table it writes); these pieces only hand
// out the blocks and look them up.
#pragma once
#include <cstdint>
#include <vector>

#include "ProgAPI.h"
#include "SkipRule.h"

class ReserveWalk {
public:
    enum Direction : int { Up = 1, Down = -1 };

    // The reserve of one lane, counted from `first` in `dir`, with the
    // lane's `listed` entries of `list` as the blocks to step over.
    ReserveWalk(const BB_LIST_ENTRY* list, std::uint32_t listed, std::int64_t first, Direction dir);

    // The next block not listed as bad: the first call gives the first good
    // block from `first`, every later one the good block after the last.
    // Not bounded: the caller decides where its reserve ends. As wide as
    // needed that a run past either end of the device stays visible.
    std::int64_t Next();

private:
    bool Listed(std::int64_t block) const;

    std::vector<std::uint32_t> m_bad;   // sorted
    std::int64_t m_next;
    Direction m_dir;
};

// The replacement a lane's list holds for `block`; false when the lane does
// not list the block.
bool ListedReplacement(const BB_LIST_ENTRY* list, std::uint32_t listed, std::uint64_t block,
                       std::uint32_t* replacement);

// Switches logical blocks first .. end - 1 out of programming and commits
// the change, so the host's selection really leaves them out.
void SwitchOutOfProgramming(FlashProgAPI* api, std::uint32_t first, std::uint32_t end);
