// "Skip MPF GMRV" (0xED) and "Skip ECC BL" (0x105) through the scheme
// harness: the QMP layout with block 0 carrying pages of each socket's own,
// their bytes worked out here with the shared bit-serial references (CRC-16,
// BCH by division, the SmartMedia code parity by parity).
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "BchReference.h"
#include "CrcReference.h"
#include "HammingReference.h"
#include "PartitionTestUtil.h"

namespace {

using namespace parttest;

constexpr unsigned long kGmrv = 0xED;
constexpr unsigned long kEccBl = 0x105;

// 2048 + 64-byte pages, four pages a block.
Geometry Small2k(std::uint32_t blocks, std::uint32_t badMax = 10) { return Geometry{blocks, 4, 2048, 64, 8, badMax}; }

Settings GmrvSettings(const std::vector<Part>& parts)
{
    // The attribute is set for all 16 partitions, used or not. Without these entries Initialize
    // stops with a missing parameter, which RefusedSettings checks with the plain QMP settings.
    Settings s = QmpSettings(parts);
    for (std::size_t n = 0; n < 16; ++n) s.push_back({Name("QMP Partition", n, "Attribute"), 0});
    return s;
}

// CRC-16 x^16 + x^15 + x^2 + 1 from 0x4F4E, most significant bit first.
std::uint16_t Crc16Reference(const std::uint8_t* bytes, std::size_t n)
{
    // 0x8005 holds the terms x^15, x^2 and 1; the x^16 term is implied by the width of 16.
    const codes::CrcParams crc16{16, 0x8005, 0x4F4E, false, 0};
    return static_cast<std::uint16_t>(codetest::crcref::RefCrc(crc16, codetest::crcref::Bytes(bytes, bytes + n)));
}

// Data bytes most significant bit first, parity most significant byte first.
std::array<std::uint8_t, 13> GmrvBch(const std::uint8_t* data)
{
    namespace bchref = codetest::bchref;
    // The code corrects eight bits over a field of 2^13, so its parity is 8 * 13 = 104 bits, which
    // fill the 13 bytes exactly.
    const bchref::Bytes code = bchref::PackMsbFirst(
        bchref::Parity(bchref::MsbFirstBits(bchref::Bytes(data, data + 512)), bchref::FromHex(bchref::kG13T8)), 13);
    std::array<std::uint8_t, 13> out{};
    std::copy(code.begin(), code.end(), out.begin());
    return out;
}

// The page a socket with these bad blocks must get: list (page 0) or status.
std::vector<std::uint8_t> GmrvPage(const std::vector<std::uint32_t>& bad, bool status, std::size_t main, std::size_t bytes)
{
    // Starting from 0xFF leaves each byte not set below in the erased state, the gaps between the
    // parity groups included.
    std::vector<std::uint8_t> p(bytes, 0xFF);
    const std::size_t c = bad.size();
    if (!status) {
        const std::uint8_t magic[] = {0xBA, 0xDD, 0xB1, 0x0C};
        std::copy(magic, magic + 4, p.begin());
        p[4] = static_cast<std::uint8_t>(c >> 8);
        p[5] = static_cast<std::uint8_t>(c);
        // Count and block numbers go high byte first: bad blocks 5 and 300 give 00 02 00 05 01 2C.
        // Two bytes an entry limit the block numbers to 65535.
        for (std::size_t k = 0; k < c; ++k) {
            p[6 + 2 * k] = static_cast<std::uint8_t>(bad[k] >> 8);
            p[7 + 2 * k] = static_cast<std::uint8_t>(bad[k]);
        }
        // The CRC covers the header and the entries in use, and follows them directly, low byte
        // first. An empty list has six bytes, so its CRC 0xF734 sits at bytes 6 and 7 as 34 F7.
        const std::uint16_t crc = Crc16Reference(p.data(), 6 + 2 * c);
        p[6 + 2 * c] = static_cast<std::uint8_t>(crc);
        p[7 + 2 * c] = static_cast<std::uint8_t>(crc >> 8);
    } else {
        std::copy_n("STAT", 4, p.begin());
        p[4] = static_cast<std::uint8_t>(c >> 8);
        p[5] = static_cast<std::uint8_t>(c);
        const std::uint8_t fixed[] = {0, 1, 0, 1, 0, 0, 0, 0, 0, 0};
        std::copy(fixed, fixed + 10, p.begin() + 6);
        std::fill(p.begin() + 1266, p.begin() + 1270, 0x00);
        // This CRC has a fixed place: it covers bytes 0 to 2019 and sits at 2020 and 2021. The
        // count and the zeros at 1266 to 1269 must therefore be in place before it is taken.
        const std::uint16_t crc = Crc16Reference(p.data(), 2020);
        p[2020] = static_cast<std::uint8_t>(crc);
        p[2021] = static_cast<std::uint8_t>(crc >> 8);
    }
    // The parity comes last because the CRC bytes lie inside the coded sectors. Four sectors of
    // 512 bytes are coded whatever the page size, and each group takes 14 bytes of which 13 are
    // set: with a 2048-byte main area sector 0 fills 2052 to 2064 and sector 1 starts at 2066. The
    // page must hold at least main + 59 bytes.
    for (std::size_t s = 0; s < 4; ++s) {
        const auto code = GmrvBch(p.data() + 512 * s);
        std::copy(code.begin(), code.end(), p.begin() + main + 4 + 14 * s);
    }
    return p;
}

SchemeHarness& WithWorkSpace(SchemeHarness& h, std::size_t bytes)
{
    // Set this before Initialize, which is where the scheme refuses a work space that is too
    // small.
    h.Host().SetWorkSpaceSize(bytes);
    return h;
}

TEST(Gmrv, ReferencesMatchTheWorkedExamples)
{
    const std::uint8_t head[] = {0xBA, 0xDD, 0xB1, 0x0C, 0x00, 0x00};
    // These six bytes are the head of a list page with no bad blocks, so the same value turns up
    // again in lane 0's page in the next test.
    EXPECT_EQ(Crc16Reference(head, 6), 0xF734);
    std::array<std::uint8_t, 512> zero{};
    EXPECT_EQ(GmrvBch(zero.data()), (std::array<std::uint8_t, 13>{}));
    // x^0 alone leaves the generator's low coefficients.
    zero[511] = 1;
    EXPECT_EQ(GmrvBch(zero.data()),
              (std::array<std::uint8_t, 13>{0x15, 0xF9, 0x14, 0xE0, 0x7B, 0x0C, 0x13, 0x87, 0x41, 0xC5, 0xC4, 0xFB, 0x23}));
}

TEST(Gmrv, ListAndStatusPagesOfEverySocketByteForByte)
{
    // Blocks 300 and 40 lie outside both partitions and must still be listed, because the list
    // covers the whole device.
    const BadLists bad = {{{}, {5, 300}, {40}, {}}};
    SchemeHarness h(PartCase("gmrv-pages", kGmrv, Small2k(512), 20, GmrvSettings({{0, 9, 8}, {10, 19, 6}}), bad));
    WithWorkSpace(h, 8 * 2112);
    h.Run();
    EXPECT_EQ(h.Verify(), 0u);
    // Block 0 has just four pages here, so the scheme fills it completely: pages 0 to 2 carry the
    // same list and page 3 the status.
    for (int lane = 0; lane < 4; ++lane) {
        const auto list = GmrvPage(bad[lane], false, 2048, 2112);
        for (std::uint32_t page = 0; page < 3; ++page) EXPECT_EQ(h.DevicePage(lane, 0, page), list) << lane << " " << page;
        EXPECT_EQ(h.DevicePage(lane, 0, 3), GmrvPage(bad[lane], true, 2048, 2112)) << lane;
    }
    // Literal bytes back up the comparison above, which takes both its layout and its CRC from the
    // helper.
    const auto p0 = h.DevicePage(0, 0, 0);
    EXPECT_EQ(std::vector<std::uint8_t>(p0.begin(), p0.begin() + 8),
              (std::vector<std::uint8_t>{0xBA, 0xDD, 0xB1, 0x0C, 0x00, 0x00, 0x34, 0xF7}));
    const auto p1 = h.DevicePage(1, 0, 0);
    EXPECT_EQ(std::vector<std::uint8_t>(p1.begin() + 4, p1.begin() + 10),
              (std::vector<std::uint8_t>{0x00, 0x02, 0x00, 0x05, 0x01, 0x2C}));
    schemetest::ExpectClean(h);
}

TEST(Gmrv, SelectionAndPagesFourUpFromTheImage)
{
    SchemeHarness h(PartCase("gmrv-select", kGmrv, Small2k(64), 20, GmrvSettings({{0, 9, 8}, {10, 19, 6}})));
    WithWorkSpace(h, 8 * 2112);
    h.Construct();
    h.Initialize();
    // The two partitions take their data blocks 0 to 7 and 10 to 15, so their reserves 8, 9 and 16
    // to 19 stay out along with the rest of the device.
    EXPECT_EQ(Unselected(h.Host(), 64), Join({Blocks(8, 9), Blocks(16, 63)}));
    EXPECT_EQ(h.Host().Commits(), 1u);
    h.RunJob();
    // Block 0's first pages are the scheme's.
    EXPECT_NE(h.DevicePage(2, 0, 0), h.ImagePage(0, 0));
    EXPECT_EQ(h.ProgrammedAt(2, 12), 12);
    schemetest::ExpectClean(h);
}

TEST(Gmrv, BlockZeroOutsideEveryPartitionIsStillProgrammedOnBlockZero)
{
    // The only partition starts at block 4, and a block has eight pages rather than four, so one
    // block shows both the scheme's pages and the image's.
    SchemeHarness h(PartCase("gmrv-block0", kGmrv, Geometry{64, 8, 2048, 64, 8, 4}, 20, GmrvSettings({{4, 9, 4}})));
    WithWorkSpace(h, 8 * 2112);
    h.Run();
    // No partition asks for block 0, so the scheme has to switch it in itself; otherwise its list
    // and status pages would not be programmed.
    EXPECT_TRUE(h.Host().IsSelected(1, 0));
    for (int lane = 0; lane < 4; ++lane) {
        EXPECT_EQ(h.ProgrammedAt(lane, 0), 0) << lane;
        EXPECT_EQ(h.DevicePage(lane, 0, 0), GmrvPage({}, false, 2048, 2112)) << lane;
        // Pages 4 and up of block 0 are the image's.
        for (std::uint32_t page = 4; page < 8; ++page) EXPECT_EQ(h.DevicePage(lane, 0, page), h.ImagePage(0, page)) << page;
    }
    schemetest::ExpectClean(h);
}

TEST(Gmrv, WorkSpaceMustHoldEightPagesOfThisPart)
{
    // 0x4200 is 16896, which is eight pages of 2112 bytes and enough for the smaller part used
    // above. This part's page has 4096 + 224 = 4320 bytes, so it needs 34560, and the second size
    // is one byte short of that.
    for (std::size_t bytes : {std::size_t{0x4200}, std::size_t{8 * 4320 - 1}}) {
        SchemeHarness h(PartCase("gmrv-work-space", kGmrv, Geometry::ThisPart(64, 4), 10, GmrvSettings({{0, 9, 8}})));
        WithWorkSpace(h, bytes);
        h.Construct();
        const sim::HostError e = skiptest::HostErrorOf([&] { h.Initialize(); });
        EXPECT_EQ(e.code, 545) << bytes;
        EXPECT_EQ(e.text, "Work Space not large enough, check Database !!!");
        schemetest::ExpectClean(h);
    }
    SchemeHarness h(PartCase("gmrv-work-space-ok", kGmrv, Geometry::ThisPart(64, 4), 10, GmrvSettings({{0, 9, 8}})));
    // The exact size passes, so the limit itself is allowed.
    WithWorkSpace(h, 8 * 4320);
    h.Run();
    // On a 4096-byte main area the parity moves to byte 4100, while the coded data is still the
    // first 2048 bytes.
    EXPECT_EQ(h.DevicePage(0, 0, 3), GmrvPage({}, true, 4096, 4320));
    schemetest::ExpectClean(h);
}

TEST(Gmrv, RefusedSettings)
{
    Settings noAttribute = QmpSettings({{0, 9, 8}});
    struct Case {
        const char* name;
        Settings settings;
        int code;
        const char* text;
    };
    // In length-past-device the End of 63 fits the 64 blocks, but 60 + 8 = 68 does not. That
    // Length is also larger than the partition, and the message about the device is the one that
    // must come. In end-past-device End equals the block count, one more than the last block.
    const Case cases[] = {
        {"missing-attribute", noAttribute, 553, "Missing parameter: QMP Partition 1 Attribute"},
        {"length-past-device", GmrvSettings({{60, 63, 8}}), 553, "Partition Length is invalid value."},
        {"end-past-device", GmrvSettings({{0, 64, 8}}), 553, "Partition End Address exceeds device size."},
    };
    for (const Case& c : cases) {
        SchemeHarness h(PartCase(c.name, kGmrv, Small2k(64), 8, c.settings));
        WithWorkSpace(h, 8 * 2112);
        h.Construct();
        const sim::HostError e = skiptest::HostErrorOf([&] { h.Initialize(); });
        EXPECT_EQ(e.code, c.code) << c.name;
        EXPECT_EQ(e.text, c.text) << c.name;
        schemetest::ExpectClean(h);
    }
}

TEST(Gmrv, PagesTooSmallForTheFourCodedSectorsAreRefused)
{
    // 512 + 16 bytes: the sectors and their parity would run past the page.
    SchemeHarness h(PartCase("gmrv-512", kGmrv, Geometry::SmallPage512(64, 4), 8, GmrvSettings({{0, 9, 8}})));
    WithWorkSpace(h, 8 * 528);
    h.Construct();
    const sim::HostError e = skiptest::HostErrorOf([&] { h.Initialize(); });
    EXPECT_EQ(e.code, 552);
    EXPECT_EQ(e.text, "Not defined spare area.");
    // The refusal must come before the block selection is touched.
    EXPECT_TRUE(h.Host().SelectionChanges().empty());
    schemetest::ExpectClean(h);
}

TEST(Gmrv, LastLaneShortAnswersTrue)
{
    // Mask 0x1 leaves lane 0 as the only socket. Its partition 1 to 9 has nine blocks, and with 2
    // and 3 bad seven are left for eight of data. Detect answers true because no lane remains, and
    // lane 0 appears in the log as DUT4.
    SchemeHarness h(PartCase("gmrv-last-lane", kGmrv, Small2k(64), 20, GmrvSettings({{1, 9, 8}}), {{{2, 3}, {}, {}, {}}}, 0x1));
    WithWorkSpace(h, 8 * 2112);
    h.Construct();
    h.Initialize();
    EXPECT_TRUE(h.Detect());
    EXPECT_TRUE(skiptest::LogHas(h.Host().JobLog(), "Not enough blocks in partition 0 on DUT4 \n"));
    schemetest::ExpectClean(h);
}

// ---- 0x105 ----

// SmartMedia code of 256 bytes from its parities, as the boot loader reads
// it: the second byte of the code first, then the first, then the third.
std::array<std::uint8_t, 3> SmartMediaReference(const std::uint8_t* d)
{
    const auto code = codetest::hammingref::RefSmartMedia(codetest::hammingref::Bytes(d, d + 256));
    return {code[1], code[0], code[2]};
}

TEST(EccBl, SmartMediaReferenceOfUniformSectors)
{
    std::array<std::uint8_t, 256> s{};
    // Over equal bytes each parity covers an even number of ones and is 0. The code stores
    // parities inverted, so all zeros and all ones both give FF FF FF, which also makes an erased
    // sector agree with an erased code.
    EXPECT_EQ(SmartMediaReference(s.data()), (std::array<std::uint8_t, 3>{0xFF, 0xFF, 0xFF}));
    s.fill(0xFF);
    EXPECT_EQ(SmartMediaReference(s.data()), (std::array<std::uint8_t, 3>{0xFF, 0xFF, 0xFF}));
}

// Page 0 of block 0 of a socket: image main area, the table, codes.
std::vector<std::uint8_t> BlPage(const std::vector<std::uint8_t>& image, const std::array<std::uint8_t, 32>& table,
                                 std::size_t main)
{
    std::vector<std::uint8_t> p(image.size(), 0xFF);
    std::copy(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(main), p.begin());
    // The table takes bytes 8 to 39 of sector 0, so it has to be in place before the codes are
    // worked out.
    std::copy(table.begin(), table.end(), p.begin() + 8);
    // At most eight sectors of 256 bytes are coded: all eight for 2048 bytes, two for 512. Each
    // code has a slot of four bytes from the start of the spare area, and the fourth stays 0xFF.
    for (std::size_t j = 0; j < std::min<std::size_t>(main / 256, 8); ++j) {
        const auto code = SmartMediaReference(p.data() + 256 * j);
        std::copy(code.begin(), code.end(), p.begin() + static_cast<std::ptrdiff_t>(main + 4 * j));
    }
    return p;
}

TEST(EccBl, BlockTableAndCodesOnPageZero)
{
    // Partition 0 .. 399 with 100 data blocks; lane 1's blocks 2 .. 299
    // bad move its logical 2 to block 300 (the image covers the partition:
    // its reserve is read back too).
    BadLists bad;
    for (std::uint32_t b = 2; b < 300; ++b) bad[1].push_back(b);
    SchemeHarness h(PartCase("eccbl-table", kEccBl, Geometry{1024, 2, 2048, 64, 8, 300}, 400,
                             QmpSettings({{0, 399, 100}}), bad));
    h.Run();
    EXPECT_EQ(h.Verify(), 0u);
    for (int lane = 0; lane < 4; ++lane) {
        std::array<std::uint8_t, 32> table;
        // Entry k stands for logical block k + 1, so block 0 has no entry, and just the low byte
        // of the physical block is kept. On lane 1 logical 1 stays on 1, and logical 2 moves to
        // 300 = 0x12C, stored as 0x2C.
        for (std::uint32_t k = 0; k < 32; ++k) table[k] = static_cast<std::uint8_t>(skiptest::NthGoodFrom(bad[lane], 0, k + 1));
        EXPECT_EQ(h.DevicePage(lane, 0, 0), BlPage(h.ImagePage(0, 0), table, 2048)) << lane;
        EXPECT_EQ(h.DevicePage(lane, 0, 1), h.ImagePage(0, 1)) << lane;
    }
    const auto p = h.DevicePage(1, 0, 0);
    EXPECT_EQ(p[8], 0x01);
    EXPECT_EQ(p[9], 0x2C);
    schemetest::ExpectClean(h);
}

TEST(EccBl, UnmappedBlockGivesFFAndSmallPagesCodeTheirOwnSectors)
{
    // 512-byte main areas: two sectors coded; logical 4 .. 9 and 20 up in
    // no partition.
    SchemeHarness h(PartCase("eccbl-512", kEccBl, Geometry::SmallPage512(64, 4), 20,
                             QmpSettings({{0, 3, 4}, {10, 19, 2}})));
    h.Run();
    // Each partition maps all its blocks, its reserve included.
    std::array<std::uint8_t, 32> table;
    for (std::uint32_t k = 0; k < 32; ++k) {
        const std::uint32_t logical = k + 1;
        // Logical 1 to 3 and 10 to 19 map to themselves because no block is bad. Blocks 12 to 19
        // are reserve beyond the second partition's two data blocks and still get an entry.
        table[k] = logical < 4 || (10 <= logical && logical <= 19) ? static_cast<std::uint8_t>(logical) : 0xFF;
    }
    for (int lane = 0; lane < 4; ++lane) EXPECT_EQ(h.DevicePage(lane, 0, 0), BlPage(h.ImagePage(0, 0), table, 512)) << lane;
    schemetest::ExpectClean(h);
}

}  // namespace
