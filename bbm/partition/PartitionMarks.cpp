/*
 * Builds the zero-filled arrays of 16-bit codes that tell where a spare area carries its bad-block
 * marks. BuildFromSettings derives the positions from the page geometry and three host settings,
 * while BuildAt takes them from the caller. Both test their positions before they allocate, so a
 * raise leaves no array behind, and the caller must free the result through the host.
 */
#include "PartitionMarks.h"

#include <cstdio>

#include "ExcErrorMsg.h"
#include "SchemeHostMem.h"
#include "SpecialMark.h"

namespace partitionmarks {

unsigned short FactoryMarkCode(FlashProgAPI* api, std::uint32_t wordBytes, const char* src)
{
    if (wordBytes == 1) return specialmark::kLowByte;
    if (wordBytes == 2) return specialmark::kWholeWord;
    static const char* const kText = "device data width specified niether 16 nor 8!?";
    api->ExceptionThrow(553, __LINE__, src, kText);
    ExcErrorMsg(553, __LINE__, src, kText);  // the host's raise does not return either
}

unsigned short* BuildFromSettings(FlashProgAPI* api, std::size_t entries, std::uint32_t wordBytes,
                                  std::uint32_t pageWords, const char* src, bool smallPageSecondOnly)
{
    unsigned long valid = 0;
    unsigned long offset = 0;
    unsigned long masks = 0;
    api->SettingValueGet("Special BB Mark Valid", &valid);
    api->SettingValueGet("Bad Block Marker Offset", &offset);
    api->SettingValueGet("Bad Block Mark Masks", &masks);
    const unsigned short code = FactoryMarkCode(api, wordBytes, src);
    // The second factory mark of small pages sits in entry 5.
    const bool smallPage = wordBytes == 1 ? pageWords == 512 : pageWords == 256;
    // Small pages need entries 0 to 6: the mark in entry 5 and an end code behind it. The minimum
    // of 2 also keeps entries - 1 below from wrapping round.
    if (entries < 2 || (smallPage && entries < 7)) api->ExceptionThrow(552, __LINE__, src, "Not defined spare area.");
    // The last entry is kept for the end code: with 64 entries offset 62 is accepted and 63
    // raises. The offset is ignored while the valid setting is 0.
    if (valid && offset >= entries - 1)
        api->ExceptionThrow(553, __LINE__, src, "Unexpected setting for Bad Block Marker Offset");

    auto* marks = SchemeHostAllocFilled<unsigned short>(api, entries * sizeof(unsigned short), 0, src, __LINE__);
    marks[entries - 1] = specialmark::kEnd;
    if (!(smallPage && smallPageSecondOnly && wordBytes == 1)) marks[0] = code;
    if (smallPage) marks[5] = code;
    if (valid) {
        // This comes after the fixed marks, so an offset of 0 marks entry 0 even where the
        // small-page rule has just left it empty.
        marks[offset] = code;
        // 16-bit devices: the masks setting narrows every mark to one byte.
        if (wordBytes == 2 && (masks == 1 || masks == 2)) {
            const unsigned short narrowed = masks == 1 ? specialmark::kLowByte : specialmark::kHighByte;
            marks[offset] = marks[0] = narrowed;
            if (smallPage) marks[5] = narrowed;
        }
    }
    return marks;
}

unsigned short* BuildAt(FlashProgAPI* api, std::size_t entries, std::size_t end, unsigned short code,
                        std::initializer_list<std::size_t> at, const char* setting, const char* src)
{
    for (std::size_t i : at) {
        if (i < end) continue;
        char text[96];
        std::snprintf(text, sizeof text, "Unexpected setting for %s", setting ? setting : "the mark position");
        api->ExceptionThrow(553, __LINE__, src, text);
    }
    auto* marks = SchemeHostAllocFilled<unsigned short>(api, entries * sizeof(unsigned short), 0, src, __LINE__);
    for (std::size_t i : at) marks[i] = code;
    // Entries behind the end code stay 0. Positions named twice do no harm, since they get the
    // same code.
    marks[end] = specialmark::kEnd;
    return marks;
}

}  // namespace partitionmarks
