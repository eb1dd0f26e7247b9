// The byte helpers of on-device fields: literal bytes in, values out, the
// same on either host byte order; writers and readers agree.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "PageBytes.h"

namespace {

// Fields start at odd offsets too: formats do not align them.
constexpr std::array<std::uint8_t, 7> kBytes = {0xA5, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xFF};

TEST(PageBytes, ReadersTakeEachByteByItsPlace)
{
    struct Row {
        std::size_t at;
        std::uint32_t le16, be16, le32, be32;
    };
    // Row at 1 reads 12 34 56 78: low byte first gives 0x3412 and 0x78563412, high byte first
    // 0x1234 and 0x12345678. Offset 3 is the last one a 32-bit read can use, as it takes bytes 3
    // to 6 of seven.
    const Row rows[] = {
        {0, 0x12A5, 0xA512, 0x563412A5, 0xA5123456},
        {1, 0x3412, 0x1234, 0x78563412, 0x12345678},
        {3, 0x7856, 0x5678, 0xFF9A7856, 0x56789AFF},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(GetLe16(kBytes.data() + r.at), r.le16) << "at " << r.at;
        EXPECT_EQ(GetBe16(kBytes.data() + r.at), r.be16) << "at " << r.at;
        EXPECT_EQ(GetLe32(kBytes.data() + r.at), r.le32) << "at " << r.at;
        EXPECT_EQ(GetBe32(kBytes.data() + r.at), r.be32) << "at " << r.at;
    }
}

TEST(PageBytes, HighBitsStayUnsigned)
{
    const std::uint8_t ff[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    // The same backwards as forwards, so both byte orders give 0x80000080. A byte widened with its
    // sign would fill the bits above it with ones.
    const std::uint8_t top[4] = {0x80, 0x00, 0x00, 0x80};
    EXPECT_EQ(GetLe16(ff), 0xFFFFu);
    EXPECT_EQ(GetBe32(ff), 0xFFFFFFFFu);
    EXPECT_EQ(GetLe32(top), 0x80000080u);
    EXPECT_EQ(GetBe32(top), 0x80000080u);
    EXPECT_EQ(GetBe16(top), 0x8000u);
    EXPECT_EQ(GetLe16(top + 2), 0x8000u);
}

TEST(PageBytes, WritersLayTheBytesTheReadersTake)
{
    // The field starts at the odd offset 1 and is at most four bytes long, which leaves b[0] and
    // b[5] as guards checked after all the writers have run.
    std::uint8_t b[6] = {};
    PutLe16(b + 1, 0xBEEF);
    EXPECT_EQ(b[1], 0xEF);
    EXPECT_EQ(b[2], 0xBE);
    EXPECT_EQ(GetLe16(b + 1), 0xBEEFu);
    PutBe16(b + 1, 0xBEEF);
    EXPECT_EQ(b[1], 0xBE);
    EXPECT_EQ(GetBe16(b + 1), 0xBEEFu);
    PutLe32(b + 1, 0x01020304);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((std::array<std::uint8_t, 4>{b[1], b[2], b[3], b[4]}), (std::array<std::uint8_t, 4>{4, 3, 2, 1}));
    EXPECT_EQ(GetLe32(b + 1), 0x01020304u);
    PutBe32(b + 1, 0x01020304);
    EXPECT_EQ((std::array<std::uint8_t, 4>{b[1], b[2], b[3], b[4]}), (std::array<std::uint8_t, 4>{1, 2, 3, 4}));
    EXPECT_EQ(GetBe32(b + 1), 0x01020304u);
    EXPECT_EQ(b[0], 0) << "nothing written before the field";
    EXPECT_EQ(b[5], 0) << "nothing written after the field";
}

}  // namespace
