#include "PcbPartitions.h"

#include <cstdio>

namespace {
const char* const kFields[4] = {"ID", "Attribute", "Start", "Length"};
const char* const kCount = "NumOfPartEntry";
const char* const kFormat = "Partition Table Format start size";

// The four settings of entry j (partition j + 1), in their order.
void ReadEntry(PcbPartitions& p, BadBlockMgr& s, const char* src, std::uint32_t j)
{
    std::uint32_t* const to[4] = {&p.id[j], &p.attribute[j], &p.start[j], &p.length[j]};
    unsigned long v[4] = {};
    for (int f = 0; f < 4; ++f) {
        char name[48];
        std::snprintf(name, sizeof name, "Partition %lu %s", static_cast<unsigned long>(j + 1), kFields[f]);
        s.SFValueGetPrivate(name, &v[f], __LINE__, src);
    }
    // An entry counts only once all four are read.
    for (int f = 0; f < 4; ++f) *to[f] = static_cast<std::uint32_t>(v[f]);
}
}  // namespace

void PcbPartitions::ReadCounted(BadBlockMgr& s, FlashProgAPI* api, const char* src)
{
    unsigned long n = 0;
    s.SFValueGetPrivate(kCount, &n, __LINE__, src);
    // The tables and the page hold 31 entries.
    if (n > pcb::kMaxPartitions) {
        char text[64];
        std::snprintf(text, sizeof text, "Unexpected setting for %s", kCount);
        api->ExceptionThrow(553, __LINE__, src, text);
    }
    read = 0;
    for (std::uint32_t j = 0; j < n; ++j) {
        ReadEntry(*this, s, src, j);
        read = j + 1;
    }
}

void PcbPartitions::ReadGuarded(BadBlockMgr& s, FlashProgAPI* api, const char* src)
{
    read = 0;
    bool ended = false;
    for (std::uint32_t j = 0; j < pcb::kMaxPartitions && !ended; ++j) {
        try {
            ReadEntry(*this, s, src, j);
            read = j + 1;
        } catch (...) {
            // The first missing setting raised its error; it ends the list.
            ended = true;
        }
    }
    if (!ended) return;
    char text[160];
    std::snprintf(text, sizeof text, "Partition info number is %lu \n", static_cast<unsigned long>(read));
    api->EvtLogPost(text);
    // With no complete entry there is no last one: zeros.
    const std::uint32_t k = read ? read - 1 : 0;
    const bool any = read != 0;
    std::snprintf(text, sizeof text,
                  "Last partition info = %lu, ID = %4lX, Attribute = %4lX, Start = %4lX, m_Length = %4lX, \n",
                  static_cast<unsigned long>(read), any ? static_cast<unsigned long>(id[k]) : 0ul,
                  any ? static_cast<unsigned long>(attribute[k]) : 0ul, any ? static_cast<unsigned long>(start[k]) : 0ul,
                  any ? static_cast<unsigned long>(length[k]) : 0ul);
    api->EvtLogPost(text);
}

std::uint32_t PcbPartitions::CountFromStarts() const
{
    std::uint32_t n = 1;
    for (std::uint32_t j = 0; j < read; ++j)
        if (start[j] != 0) ++n;
    return n < pcb::kMaxPartitions ? n : pcb::kMaxPartitions;
}

void PcbPartitions::BuildTable(std::uint32_t n)
{
    for (std::uint32_t j = 0; j < n && j < pcb::kMaxPartitions; ++j) table[j] = {id[j], attribute[j], start[j], length[j]};
}

void PcbPartitions::BuildTableConverted(BadBlockMgr& s, const char* src, std::uint32_t n, std::uint32_t blockBytes)
{
    for (std::uint32_t j = 0; j < n && j < pcb::kMaxPartitions; ++j) {
        unsigned long format = 0;
        s.SFValueGetPrivate(kFormat, &format, __LINE__, src);
        table[j] = {id[j], attribute[j], start[j], length[j]};
        if (format && blockBytes) {
            table[j].start = start[j] / blockBytes;
            table[j].length = length[j] / blockBytes;
        }
    }
}
