// "XSR with ADI solution" (0xAC): the boot-loader area, the six slots and
// replacements, the partition page, the page layouts with the word-wise
// code, the checks and the lane checks after detection.
#include <gtest/gtest.h>

#include <array>
#include <random>

#include "BBMgr_ADI_XSR.h"
#include "SamsungTestUtil.h"

namespace {

using namespace samsungtest;
using schemetest::SchemeCase;
using schemetest::SchemeHarness;

constexpr unsigned long kId = 0xAC;
constexpr const char* kFormat = "Partition Table Format start size";

// Every field is in blocks. Unlike samsungtest::Areas there is no UBA start; `boot` gives the
// boot-loader size instead.
struct XsrAreas {
    unsigned long unlocked, rbaStart, rbaCount, boot;
};

// `extra` goes in first, then the area settings, then the format setting at 0. A test that needs
// another format has to overwrite that entry in the finished case, as PartitionsInBytes does.
SchemeCase XsrCase(std::string name, Geometry g, std::uint32_t image, const XsrAreas& a,
                   skiptest::BadLists bad = {}, Settings extra = {})
{
    SchemeCase c = schemetest::MakeCase(std::move(name), kId, g, image, std::move(bad));
    c.settings = std::move(extra);
    c.settings.push_back({"Unlocked area: Start block", a.unlocked});
    c.settings.push_back({"RBA area: Start block", a.rbaStart});
    c.settings.push_back({"RBA area: Number of blocks", a.rbaCount});
    c.settings.push_back({"BootCode SizeBlock", a.boot});
    c.settings.push_back({kFormat, 0});
    return c;
}

// The RBA area is 48 + 16 = 64, so it ends exactly where a 64-block image does, which the scheme's
// Initialize demands. Blocks 16-47 are the unlocked area.
constexpr XsrAreas kAreas{16, 48, 16, 4};

// The word-wise code, bit by bit: address A = 8 x byte + bit; pair j the
// complements of P0 and P1 of address bit (first + j) mod 12.
Bytes WordCodeRef(const std::uint8_t* d, unsigned first)
{
    std::array<unsigned, 12> p0{}, p1{};
    // 512 bytes hold 4096 bits, so an address has 12 bits. Each set data bit flips, for every
    // address bit n, either P0 (address bit clear) or P1 (address bit set).
    for (std::uint32_t a = 0; a < 4096; ++a) {
        if (!((d[a / 8] >> (a % 8)) & 1u)) continue;
        for (unsigned n = 0; n < 12; ++n) ((a >> n) & 1u ? p1 : p0)[n] ^= 1u;
    }
    std::uint32_t v = 0;
    // Pair j sits in bits 2j and 2j + 1 of the 24-bit value, P0 low. With no data bit set all
    // parities are 0 and their complements give FF FF FF.
    for (unsigned j = 0; j < 12; ++j) {
        const unsigned n = (first + j) % 12;
        v |= (p0[n] ^ 1u) << (2 * j) | (p1[n] ^ 1u) << (2 * j + 1);
    }
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16)};
}

// The cast is unchecked, so the harness must have been built from an XsrCase.
BBMgr_ADI_XSR* Scheme(SchemeHarness& h) { return static_cast<BBMgr_ADI_XSR*>(h.Scheme()); }

TEST(Xsr, GetEccOnBothBusWidths)
{
    for (const Geometry& g : {Geometry::SmallPage512(64), Geometry::Bus16(64)}) {
        SchemeHarness h(XsrCase("ecc", g, 64, kAreas));
        h.Construct();
        Bytes one(512, 0);
        // The one set bit has address 8, so address bit 3 is set and the rest are clear. Each pair
        // then reads binary 10 (AA) except the pair of bit 3, which reads 01. Starting at bit 5
        // that is pair 10, giving 9A in the last byte; starting at bit 6 it is pair 9, giving A6.
        one[1] = 0x01;
        Bytes got(3);
        Scheme(h)->GetECC(one.data(), got.data());
        EXPECT_EQ(got, g.word_bits == 8 ? (Bytes{0xAA, 0xAA, 0x9A}) : (Bytes{0xAA, 0xAA, 0xA6}));
        Bytes zero(512, 0);
        Scheme(h)->GetECC(zero.data(), got.data());
        EXPECT_EQ(got, (Bytes{0xFF, 0xFF, 0xFF}));
        // The fixed seed makes failures repeatable and feeds both bus widths the same data.
        std::mt19937 rng(7);
        for (int round = 0; round < 8; ++round) {
            Bytes random(512);
            for (auto& b : random) b = static_cast<std::uint8_t>(rng());
            Scheme(h)->GetECC(random.data(), got.data());
            EXPECT_EQ(got, WordCodeRef(random.data(), g.word_bits == 8 ? 5 : 6)) << round;
        }
        schemetest::ExpectClean(h);
    }
}

TEST(Xsr, SlotsReplacementsAndSmallPages)
{
    const Geometry g = Geometry::SmallPage512(64, 10);
    // Lane 0: 10 in the locked area, 20 in the unlocked area, 50 in the RBA,
    // 62 at the top.
    SchemeHarness h(XsrCase("layout", g, 64, kAreas, {{{10, 20, 50, 62}, {}, {}, {}}}));
    h.Run();
    EXPECT_TRUE(h.Host().FailReports().empty());
    // 48 blocks below the RBA area plus the six slots, which are addressed as logical blocks 48 to
    // 53 wherever they really lie.
    ASSERT_EQ(h.Scheme()->NumBlocksProgGet(), 54u);
    // Slots: 48, 49, 51, 52 up (50 bad), 63 and 61 down (62 bad).
    const std::uint32_t slots[6] = {48, 49, 51, 52, 63, 61};
    for (unsigned r = 0; r < 6; ++r) EXPECT_EQ(Scheme(h)->SlotBlock(r, 0), slots[r]) << r;
    // Replacements grow towards the middle of the RBA area from both ends: those of the unlocked
    // area upwards, those of the locked area downwards.
    EXPECT_EQ(h.ProgrammedAt(0, 10), 60) << "locked: below slot 5";
    EXPECT_EQ(h.ProgrammedAt(0, 20), 53) << "unlocked: above slot 3";
    EXPECT_EQ(h.ProgrammedAt(0, 30), 30);
    unsigned long phys[4];
    h.Scheme()->BlockNumTranslate(50, phys);
    EXPECT_EQ(phys[0], 51u) << "logical 50 is slot 2";

    Bytes ulock = Blank(g);
    // The page lies in slot 2 (block 51), but its header names block 52, slot 3. The locked header
    // below does the same, naming slot 5 (61) from slot 4 (63).
    PutHeader(ulock, "ULOCKPCH", 52);
    // The spare address counts from the RBA start, page 48 * 32 = 1536, not from block 51 where
    // the page lies.
    PutSmallSpare(ulock, 512, true, 48 * 32);
    EXPECT_EQ(tabletest::Programmed(h, 0, 51, 0), ulock);
    EXPECT_EQ(tabletest::Programmed(h, 0, 51, 1), ulock);
    EXPECT_EQ(tabletest::Programmed(h, 0, 51, 2), Blank(g));
    Bytes unlocked = Blank(g);
    // The map stores 53 - 48 = 5 as the replacement, not the block number itself.
    PutMapPart(unlocked, 0, {{20, 53}}, 48);
    PutSmallSpare(unlocked, 512, true, 48 * 32 + 2);
    EXPECT_EQ(tabletest::Programmed(h, 0, 51, 4), unlocked);
    Bytes lock = Blank(g);
    PutHeader(lock, "LOCKPCHD", 61);
    PutSmallSpare(lock, 512, true, 63 * 32);
    EXPECT_EQ(tabletest::Programmed(h, 0, 63, 1), lock);
    // Unlike the other control pages this one gets no spare bytes and no ECC, and the main bytes
    // after the count stay 0xFF.
    Bytes parti = Blank(g);
    std::memcpy(parti.data(), "XSRPARTI", 8);
    tabletest::SetLe32(parti, 8, 0x00010000);
    tabletest::SetLe32(parti, 12, 0);
    // This checks the expected page itself, to pin the byte order before it is compared with the
    // device.
    EXPECT_EQ(Bytes(parti.begin() + 8, parti.begin() + 12), (Bytes{0x00, 0x00, 0x01, 0x00}));
    EXPECT_EQ(tabletest::Programmed(h, 0, 63, 2), parti);
    Bytes locked = Blank(g);
    PutMapPart(locked, 0, {{10, 60}}, 48);
    PutSmallSpare(locked, 512, false);
    EXPECT_EQ(tabletest::Programmed(h, 0, 63, 7), locked);
    // The other four slots are blank.
    for (std::uint32_t s : {48u, 49u, 52u, 61u}) EXPECT_EQ(tabletest::Programmed(h, 0, s, 0), Blank(g)) << s;
    // Boot blocks past "BootCode SizeBlock" are not programmed.
    EXPECT_EQ(h.ProgrammedAt(0, 4), -1);
    EXPECT_EQ(h.ProgrammedAt(0, 3), 3);
    schemetest::ExpectClean(h);
}

TEST(Xsr, BootAreaBadBlocks)
{
    // Lane 1 has two bad blocks among blocks 0-7, so six good ones remain. Six boot blocks just
    // fit by skipping 2 and 5; seven do not, and that lane fails.
    for (unsigned long boot : {7ul, 6ul}) {
        const Geometry g = Geometry::SmallPage512(64, 10);
        SchemeHarness h(XsrCase("boot" + std::to_string(boot), g, 64, {16, 48, 16, boot}, {{{}, {2, 5}, {}, {}}}));
        h.Run();
        if (boot == 7) {
            ExpectLaneFailed(h, 1,
                             "There are too many bad blocks in BootLoader Area on the device need:2 blocks of padding "
                             "on DUT3 \n");
        } else {
            EXPECT_TRUE(h.Host().FailReports().empty());
            const std::int64_t want[6] = {0, 1, 3, 4, 6, 7};
            for (std::uint32_t k = 0; k < 6; ++k) EXPECT_EQ(h.ProgrammedAt(1, k), want[k]) << k;
        }
        schemetest::ExpectClean(h);
    }
}

TEST(Xsr, PartitionsInBytes)
{
    const Geometry g = Geometry::SmallPage512(64, 10);
    // A block is 32 * 512 = 16384 bytes. The start of 24576 bytes is 1.5 blocks and must round
    // down to 1; the length is exactly 4 blocks. Partition 2 has an ID but no length, and must not
    // be counted.
    const Settings parts = {{"Partition 1 ID", 0x10},
                            {"Partition 1 Attribute", 2},
                            {"Partition 1 Start", 3 * 32 * 512 / 2},
                            {"Partition 1 Length", 4 * 32 * 512},
                            {"Partition 2 ID", 0x20}};
    SchemeCase c = XsrCase("bytes", g, 64, kAreas, {}, parts);
    for (auto& s : c.settings)
        if (s.first == kFormat) s.second = 1;
    SchemeHarness h(c);
    h.Run();
    EXPECT_TRUE(skiptest::LogHas(h.Host().JobLog(), "Partition info number is 1 \n"));
    const Bytes p = tabletest::Programmed(h, 0, 63, 2);
    ASSERT_EQ(p.size(), g.PageBytes());
    EXPECT_EQ(tabletest::Le32(p.data() + 12), 1u);
    EXPECT_EQ(tabletest::Le32(p.data() + 16), 0x10u);
    EXPECT_EQ(tabletest::Le32(p.data() + 24), 1u) << "1.5 blocks";
    EXPECT_EQ(tabletest::Le32(p.data() + 28), 4u);
    schemetest::ExpectClean(h);
}

TEST(Xsr, ChecksInOrder)
{
    struct Row {
        const char* name;
        XsrAreas areas;
        std::uint32_t image;
        const char* text;
    };
    // Some rows break more than one rule, and the text shows which check comes first: an image of
    // 65 blocks also differs from the RBA end of 64, and 50 + 16 = 66 does too. In the last row 59
    // + 5 = 64 matches the image, so just the lack of room for six slots is left to find.
    const Row rows[] = {
        {"image_too_big", kAreas, 65, "Image blks exceed device blks"},
        {"rba_past_device", {16, 50, 16, 4}, 64, "RBA area exceeds device size."},
        {"unlocked_in_boot", {7, 48, 16, 4}, 64, "Start of second partition is below UBA start"},
        {"unlocked_in_rba", {48, 48, 16, 4}, 64, "Start of second partition overlaps with RBA area"},
        {"boot_too_big", {16, 48, 16, 8}, 64, "bootloader block size overlaps with XSR area"},
        // The control blocks need the image to end where the RBA does.
        {"image_short", kAreas, 60, "Image blks differ from RBA start plus RBA blks"},
        {"image_below_rba", {16, 40, 16, 4}, 64, "Image blks differ from RBA start plus RBA blks"},
        {"rba_below_slots", {16, 59, 5, 4}, 64, "Unexpected setting for RBA area: Number of blocks"},
    };
    for (const Row& r : rows) {
        SchemeHarness h(XsrCase(r.name, Geometry::SmallPage512(64), r.image, r.areas));
        ExpectInitializeError(h, 553, r.text);
    }
    SchemeHarness h(XsrCase("logged", Geometry::SmallPage512(64), 64, kAreas));
    h.Construct();
    h.Initialize();
    EXPECT_TRUE(skiptest::LogHas(h.Host().JobLog(), "m_usRBAStartNo=48, m_usRBABlkAmount=16 m_dwBootLoaderBlks = 4"));
    EXPECT_TRUE(skiptest::LogHas(h.Host().JobLog(), "m_UnlockedAreaStartBlk=16"));
    // These are the edges of the ranges: boot blocks 4-7 leave the selection, the six slots 48-53
    // are in it, and 54-63 are out.
    for (const char* change : {"map 1 block 4 out", "map 1 block 7 out", "map 1 block 48 in", "map 1 block 53 in",
                               "map 1 block 54 out", "map 1 block 63 out"})
        EXPECT_TRUE(skiptest::ChangeMade(h.Host().SelectionChanges(), change)) << change;
    schemetest::ExpectClean(h);
}

TEST(Xsr, LargePagesOnA16BitBus)
{
    const Geometry g = Geometry::Bus16(64, 10);
    for (int flag : {0, 1}) {
        SchemeHarness h(XsrCase("bus16", g, 64, kAreas, {{{20}, {}, {}, {}}}));
        h.Host().SetSystemFlag(8, flag);
        h.Run();
        const std::uint32_t main = MainBytes(g);
        // The code must be computed before the swap, as it covers the bytes in unswapped order.
        // The swap then moves the spare too, so the mark and the code change places with their
        // neighbours.
        auto finish = [&](Bytes p) {
            PutLargeSpareMark(p, main);
            const Bytes code = WordCodeRef(p.data(), 6);
            std::copy(code.begin(), code.end(), p.begin() + main + 8);
            if (flag == 0) Swap16(p);
            return p;
        };
        Bytes ulock = Blank(g);
        PutHeader(ulock, "ULOCKPCH", 51);
        ulock = finish(ulock);
        Bytes unlocked = Blank(g);
        PutMapPart(unlocked, 0, {{20, 52}}, 48);
        unlocked = finish(unlocked);
        Bytes empty = Blank(g);
        // With no locked replacements the map part is still written, as its four header bytes
        // followed by 0xFF.
        PutMapPart(empty, 0, {}, 48);
        empty = finish(empty);
        EXPECT_EQ(tabletest::Programmed(h, 0, 50, 0), SectorsAABB(g, &ulock, nullptr)) << flag;
        EXPECT_EQ(tabletest::Programmed(h, 0, 50, 1), SectorsAABB(g, &unlocked, &empty)) << flag;
        EXPECT_EQ(tabletest::Programmed(h, 0, 50, 2), Blank(g));
        // Read-back covers the six slots, each at its place in the window.
        for (std::uint32_t page : {0u, 1u}) {
            // Lane 0 has no bad block in the RBA area, so logical block 50 (slot 2) is also
            // physical block 50, and one number serves both the window and the device.
            const std::size_t at = 50 * g.BlockBytes() + page * g.PageBytes();
            const Bytes read(h.ReadBack().begin() + static_cast<std::ptrdiff_t>(at),
                             h.ReadBack().begin() + static_cast<std::ptrdiff_t>(at + g.PageBytes()));
            EXPECT_EQ(read, tabletest::Programmed(h, 0, 50, page)) << page;
        }
        schemetest::ExpectClean(h);
    }
}

TEST(Xsr, ThisPartStopsThePowerUp)
{
    // The areas are valid for 32 blocks (22 + 10 = 32), so Initialize passes and the page size is
    // what stops the job at power-up.
    SchemeHarness h(XsrCase("this_part", Geometry::ThisPart(32, 5), 32, {8, 22, 10, 2}));
    ExpectThisPartRefused(h);
}

TEST(Xsr, RandomBadBlocksKeepTheInvariants)
{
    // Each layout has 16 RBA blocks. Six become slots, which leaves ten, enough for one
    // replacement per bad block at the limit of 10.
    tabletest::RandomInvariants("512", XsrCase("", Geometry::SmallPage512(64, 10), 64, kAreas), 5);
    tabletest::RandomInvariants("small16", XsrCase("", Small16(64, 10), 64, kAreas), 4);
    tabletest::RandomInvariants("bus16", XsrCase("", Geometry::Bus16(40, 10), 40, {16, 24, 16, 4}), 4);
    tabletest::RandomInvariants("large", XsrCase("", Geometry::LargePage2k(40, 10), 40, {16, 24, 16, 4}), 4);
}

}  // namespace
