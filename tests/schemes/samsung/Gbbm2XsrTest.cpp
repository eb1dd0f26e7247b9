// "Samsung GBBM2 XSR" (0x106): the three PCB slots, the partition count and
// the "PARTI" page, the locked map with no lower bound, the 512-word pages
// on both buses, the 1024-word compositions with the GenM code in every
// spare piece, and the page geometries it refuses.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>

#include "BBMgr_Samsung_GBBM2_XSR.h"
#include "SamsungTestUtil.h"

namespace {

using namespace samsungtest;
using schemetest::SchemeCase;
using schemetest::SchemeHarness;

constexpr unsigned long kId = 0x106;
constexpr const char* kFormat = "Partition Table Format start size";
// A 64-block device: unlocked from 16, RBA 48-63.
constexpr Areas kSmall{16, 48, 16, 0};

SchemeCase XsrCase(std::string name, Geometry g, std::uint32_t image, const Areas& a, skiptest::BadLists bad = {},
                   const std::vector<Partition>& parts = {}, unsigned long format = 0)
{
    SchemeCase c = schemetest::MakeCase(std::move(name), kId, g, image, std::move(bad));
    c.settings = AreaSettings(a);
    c.settings.push_back({kFormat, format});
    for (const auto& s : PartitionSettings(parts)) c.settings.push_back(s);
    return c;
}

BBMgr_Samsung_GBBM2_XSR* Scheme(SchemeHarness& h) { return static_cast<BBMgr_Samsung_GBBM2_XSR*>(h.Scheme()); }

TEST(Gbbm2Xsr, SmallPagesByteForByte)
{
    const Geometry g = Geometry::SmallPage512(64, 13);
    const std::vector<Partition> parts = {{1, 2, 0, 16}, {3, 4, 16, 32}};
    // Lane 0: a locked and an unlocked bad block; lane 1: the top block bad;
    // lane 2: the RBA start bad.
    SchemeHarness h(XsrCase("small", g, 64, kSmall, {{{3, 20}, {63}, {48}, {}}}, parts));
    h.Run();
    EXPECT_TRUE(h.Host().FailReports().empty());
    ASSERT_EQ(h.Scheme()->NumBlocksProgGet(), 51u);
    EXPECT_EQ(h.Scheme()->NumBlocksReadGet(), 48u);
    EXPECT_EQ(Scheme(h)->PartitionCount(), 2u);
    auto* s = Scheme(h);
    EXPECT_EQ(s->SlotBlock(0, 0), 48u);
    EXPECT_EQ(s->SlotBlock(1, 0), 49u);
    EXPECT_EQ(s->SlotBlock(2, 0), 63u);
    EXPECT_EQ(s->SlotBlock(2, 1), 62u);
    EXPECT_EQ(s->SlotBlock(0, 2), 49u);
    EXPECT_EQ(s->SlotBlock(1, 2), 50u);

    const std::uint32_t ulockAddr = 48 * 32, lockAddr = 63 * 32;
    Bytes ulock = Blank(g);
    PutHeader(ulock, "ULOCKPCH", 49);
    PutSmallSpare(ulock, 512, true, ulockAddr);
    Bytes lock = Blank(g);
    PutHeader(lock, "LOCKPCHD", 63);
    PutSmallSpare(lock, 512, true, lockAddr);
    Bytes unlocked = MapPage(g, {{20, 50}}, 48, false);
    PutSmallSpare(unlocked, 512, true, ulockAddr + 2);
    Bytes locked = MapPage(g, {{3, 62}}, 48, true);
    EXPECT_EQ(Bytes(locked.begin(), locked.begin() + 8), (Bytes{0xFE, 0xFC, 0x00, 0x00, 0x03, 0x00, 0x0E, 0x00}));
    PutSmallSpare(locked, 512, false);
    // The partition page carries no spare code.
    const Bytes parti = PartiPage(g, parts, 2);

    for (std::uint32_t p = 0; p < 32; ++p) {
        const Bytes wantA = p < 2 ? ulock : p < 4 ? Blank(g) : unlocked;
        const Bytes wantC = p < 2 ? lock : p < 4 ? parti : locked;
        EXPECT_EQ(tabletest::Programmed(h, 0, 48, p), wantA) << p;
        EXPECT_EQ(tabletest::Programmed(h, 0, 49, p), Blank(g)) << p;
        EXPECT_EQ(tabletest::Programmed(h, 0, 63, p), wantC) << p;
    }
    EXPECT_EQ(h.ProgrammedAt(0, 3), 62);
    EXPECT_EQ(h.ProgrammedAt(0, 20), 50);
    EXPECT_EQ(tabletest::Programmed(h, 0, 62, 7), h.ImagePage(3, 7));
    // Lane 1: the LOCKPCHD page names the block the LPCB moved to.
    Bytes lock1 = Blank(g);
    PutHeader(lock1, "LOCKPCHD", 62);
    PutSmallSpare(lock1, 512, true, lockAddr);
    EXPECT_EQ(tabletest::Programmed(h, 1, 62, 0), lock1);
    schemetest::ExpectClean(h);
}

TEST(Gbbm2Xsr, BadBlockBelowTheUbaStartIsReplacedFromTheTop)
{
    const Geometry g = Geometry::SmallPage512(64, 13);
    SchemeHarness h(XsrCase("below_uba", g, 64, {16, 48, 16, 4}, {{{2, 5}, {}, {}, {}}}));
    h.Run();
    EXPECT_TRUE(h.Host().FailReports().empty());
    // Block 2 takes the first block from the top, block 5 (data block 1)
    // the next one; both are in the locked map.
    Bytes locked = MapPage(g, {{2, 62}, {5, 61}}, 48, true);
    PutSmallSpare(locked, 512, false);
    EXPECT_EQ(tabletest::Programmed(h, 0, 63, 4), locked);
    EXPECT_EQ(h.ProgrammedAt(0, 1), 61);
    EXPECT_EQ(h.ProgrammedAt(0, 0), 4);
    schemetest::ExpectClean(h);
}

struct CountCase {
    const char* name;
    std::vector<unsigned long> starts;
    std::uint32_t count;
};

TEST(Gbbm2Xsr, PartitionCountIsOneMoreThanTheStartedEntries)
{
    std::vector<unsigned long> all(31, 7), firstZero(31, 7);
    firstZero[0] = 0;
    const CountCase cases[] = {
        {"starts_0_100_200", {0, 100, 200}, 3},
        {"starts_0_0_200", {0, 0, 200}, 2},
        {"none", {}, 1},
        // 31 started entries would count 32: the page holds 31.
        {"all_31_started", all, 31},
        {"31_first_zero", firstZero, 31},
    };
    const Geometry g = Geometry::SmallPage512(64, 13);
    for (const CountCase& c : cases) {
        std::vector<Partition> parts;
        for (std::size_t j = 0; j < c.starts.size(); ++j) parts.push_back({j + 1, 0x10 + j, c.starts[j], 1});
        SchemeHarness h(XsrCase(c.name, g, 64, kSmall, {}, parts));
        h.Run();
        EXPECT_EQ(Scheme(h)->PartitionCount(), c.count) << c.name;
        // Entries past those read are zeros.
        std::vector<Partition> want(parts.begin(), parts.begin() + std::min<std::size_t>(c.count, parts.size()));
        want.resize(c.count, Partition{0, 0, 0, 0});
        EXPECT_EQ(tabletest::Programmed(h, 2, 63, 2), PartiPage(g, want, c.count)) << c.name;
        schemetest::ExpectClean(h);
    }
}

TEST(Gbbm2Xsr, NoCompletePartitionLogsZeros)
{
    SchemeHarness h(XsrCase("no_entry", Geometry::SmallPage512(64, 13), 64, kSmall));
    h.Host().SetSetting("Partition 1 ID", 5);
    h.Construct();
    h.Initialize();
    const auto& log = h.Host().JobLog();
    EXPECT_TRUE(skiptest::LogHas(log, "Partition info number is 0 \n"));
    EXPECT_TRUE(skiptest::LogHas(
        log, "Last partition info = 0, ID =    0, Attribute =    0, Start =    0, m_Length =    0, \n"));
    EXPECT_EQ(Scheme(h)->PartitionCount(), 1u);
    schemetest::ExpectClean(h);
}

TEST(Gbbm2Xsr, ByteCountPartitionsAreConvertedAtPowerUp)
{
    const Geometry g = Geometry::SmallPage512(64, 13);
    const unsigned long block = 32 * 512;
    {
        SchemeHarness h(XsrCase("bytes", g, 64, kSmall, {}, {{1, 0, block * 3 / 2, block * 4}}, 1));
        h.Run();
        EXPECT_EQ(tabletest::Programmed(h, 0, 63, 2), PartiPage(g, {{1, 0, 1, 4}, {0, 0, 0, 0}}, 2));
        schemetest::ExpectClean(h);
    }

    SchemeHarness missing(XsrCase("format_missing", g, 64, kSmall));
    missing.Host().ClearSetting(kFormat);
    ExpectPowerUpError(missing, 553, std::string("Missing parameter: ") + kFormat);
}

TEST(Gbbm2Xsr, SettingsAndAreaChecks)
{
    const Geometry g = Geometry::SmallPage512(64, 13);
    for (const char* missing :
         {"Unlocked area: Start block", "RBA area: Number of blocks", "RBA area: Start block", "UBA area: Start block"}) {
        SchemeHarness h(XsrCase(missing, g, 64, kSmall));
        h.Host().ClearSetting(missing);
        ExpectInitializeError(h, 553, std::string("Missing parameter: ") + missing);
    }
    {
        SchemeHarness h(XsrCase("rba_not_at_end", g, 64, {16, 40, 16, 0}));
        ExpectInitializeError(h, 553, "RBA area is not at the end of the device");
    }

    SchemeHarness logged(XsrCase("logged", g, 64, kSmall));
    logged.Construct();
    logged.Initialize();
    for (const char* line : {"m_usRBAStartNo=48, m_usRBABlkAmount=16", "m_usUBAStartNo=0", "m_UnlockedAreaStartBlk=16"})
        EXPECT_TRUE(skiptest::LogHas(logged.Host().JobLog(), line)) << line;
    for (unsigned long k = 48; k < 51; ++k)
        EXPECT_TRUE(skiptest::ChangeMade(logged.Host().SelectionChanges(), "map 1 block " + std::to_string(k) + " in"));
    schemetest::ExpectClean(logged);
}

TEST(Gbbm2Xsr, SixteenBitSmallPagesRepeatTheFirstSector)
{
    const Geometry g = Small16(64, 13);
    const std::uint32_t main = MainBytes(g);
    SchemeHarness h(XsrCase("small16", g, 64, kSmall, {{{20}, {}, {}, {}}}, {{9, 8, 16, 4}}));
    h.Run();
    auto page = [&](Bytes p) {
        std::copy(p.begin(), p.begin() + 512, p.begin() + 512);
        p[main + 5] = 0xFE;
        p[main + 21] = 0xFE;
        Swap16(p);
        return p;
    };
    Bytes ulock = Blank(g);
    PutHeader(ulock, "ULOCKPCH", 49);
    Bytes lock = Blank(g);
    PutHeader(lock, "LOCKPCHD", 63);
    Bytes parti = PartiPage(g, {{9, 8, 16, 4}}, 2);
    std::fill(parti.begin() + 512, parti.begin() + main, 0x00);
    const Bytes unlocked = MapPage(g, {{20, 50}}, 48, false), locked = MapPage(g, {}, 48, true);
    for (std::uint32_t p = 0; p < 32; ++p) {
        const Bytes wantA = p == 0 ? page(ulock) : p == 1 ? Blank(g) : p < 4 ? page(unlocked) : Blank(g);
        const Bytes wantC = p == 0 ? page(lock) : p == 1 ? page(parti) : p < 4 ? page(locked) : Blank(g);
        EXPECT_EQ(tabletest::Programmed(h, 0, 48, p), wantA) << p;
        EXPECT_EQ(tabletest::Programmed(h, 0, 63, p), wantC) << p;
    }
    schemetest::ExpectClean(h);
}

// The GenM code bit by bit: bit k of byte i has address 8 (i XOR 3) + k;
// pair m holds the complements of P0 and P1 of address bit (m + 4) mod 12.
std::array<std::uint8_t, 3> GenMRef(const std::uint8_t* d)
{
    std::array<unsigned, 12> p0{}, p1{};
    for (std::uint32_t i = 0; i < 512; ++i)
        for (unsigned k = 0; k < 8; ++k) {
            if (!((d[i] >> k) & 1u)) continue;
            const std::uint32_t b = 8 * (i ^ 3u) + k;
            for (unsigned n = 0; n < 12; ++n) ((b >> n) & 1u ? p1 : p0)[n] ^= 1u;
        }
    std::uint32_t v = 0;
    for (unsigned m = 0; m < 12; ++m) v |= (p0[(m + 4) % 12] ^ 1u) << (2 * m) | (p1[(m + 4) % 12] ^ 1u) << (2 * m + 1);
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16)};
}

// Spare bytes 8-11 of every piece from its sector (halves of each 4-byte
// group exchanged), in their delivered order ecc1 ecc0 (byte 11) ecc2.
void PutPieceCodes(Bytes& page, std::uint32_t main)
{
    for (unsigned k = 0; k < 4; ++k) {
        std::uint8_t sector[512];
        for (unsigned i = 0; i < 512; ++i) sector[i] = page[512 * k + (i ^ 2u)];
        const auto ecc = GenMRef(sector);
        std::uint8_t* at = page.data() + main + 16 * k + 8;
        const std::uint8_t old11 = at[3];
        at[0] = ecc[1];
        at[1] = ecc[0];
        at[2] = old11;
        at[3] = ecc[2];
    }
}

TEST(Gbbm2Xsr, WordPagesOf1024AreComposedAndCoded)
{
    const Geometry g = Geometry::Bus16(48, 13);
    const std::uint32_t main = MainBytes(g);
    const Areas areas{16, 32, 16, 0};
    const std::vector<Partition> parts = {{1, 1, 0, 16}, {2, 1, 16, 16}};
    for (int flag : {1, 0}) {
        SchemeHarness h(XsrCase("bus16_" + std::to_string(flag), g, 48, areas, {{{5, 20}, {}, {}, {}}}, parts));
        h.Host().SetSystemFlag(8, flag);
        h.Run();
        EXPECT_TRUE(h.Host().FailReports().empty());
        auto image = [&](Bytes p) {
            p[main + 5] = 0xFE;
            if (flag == 0) Swap16(p);
            return p;
        };
        Bytes ulock = Blank(g);
        PutHeader(ulock, "ULOCKPCH", 33);
        ulock = image(ulock);
        Bytes lock = Blank(g);
        PutHeader(lock, "LOCKPCHD", 47);
        lock = image(lock);
        // One started entry: a count of 2.
        Bytes parti = PartiPage(g, parts, 2);
        parti = image(parti);
        const Bytes unlocked = image(MapPage(g, {{20, 34}}, 32, false));
        const Bytes locked = image(MapPage(g, {{5, 46}}, 32, true));
        auto sector = [&](Bytes& dst, unsigned k, const Bytes& src) { PutSector(dst, k, src, g); };

        Bytes a0 = Blank(g);
        sector(a0, 0, ulock);
        sector(a0, 1, ulock);
        for (unsigned k = 2; k < 4; ++k) {
            const std::uint8_t word[4] = {0x01, 0xF8, 0x00, 0x00};
            std::copy(word, word + 4, a0.begin() + 512 * k + 4);
            a0[main + 16 * k + 4] = 0xFE;
        }
        PutPieceCodes(a0, main);
        EXPECT_EQ(tabletest::Programmed(h, 0, 32, 0), a0) << flag;

        Bytes a1 = Blank(g);
        for (unsigned k = 0; k < 4; ++k) {
            if (k < 2)
                sector(a1, k, unlocked);
            else
                std::copy(unlocked.begin(), unlocked.begin() + 4, a1.begin() + 512 * k);
            std::copy(unlocked.begin() + main, unlocked.begin() + main + 16, a1.begin() + main + 16 * k);
        }
        PutPieceCodes(a1, main);
        EXPECT_EQ(tabletest::Programmed(h, 0, 32, 1), a1) << flag;

        Bytes c0 = Blank(g);
        sector(c0, 0, lock);
        sector(c0, 1, lock);
        sector(c0, 2, parti);
        sector(c0, 3, parti);
        PutPieceCodes(c0, main);
        EXPECT_EQ(tabletest::Programmed(h, 0, 47, 0), c0) << flag;

        Bytes c1 = Blank(g);
        for (unsigned k = 0; k < 4; ++k) {
            if (k < 2)
                sector(c1, k, locked);
            else
                std::copy(locked.begin(), locked.begin() + 4, c1.begin() + 512 * k);
            std::copy(locked.begin() + main, locked.begin() + main + 16, c1.begin() + main + 16 * k);
        }
        PutPieceCodes(c1, main);
        EXPECT_EQ(tabletest::Programmed(h, 0, 47, 1), c1) << flag;
        // The coded all-0xFF pages stay all 0xFF.
        EXPECT_EQ(tabletest::Programmed(h, 0, 32, 2), Blank(g)) << flag;
        EXPECT_EQ(tabletest::Programmed(h, 0, 33, 0), Blank(g)) << flag;
        EXPECT_EQ(h.ProgrammedAt(0, 5), 46);
        schemetest::ExpectClean(h);
    }
}

struct GeometryCase {
    const char* name;
    Geometry geo;
    bool atPowerUp;   // else at the first control-block page
    const char* text;
};

TEST(Gbbm2Xsr, UnservedGeometriesStopTheJob)
{
    const GeometryCase cases[] = {
        {"this_part", Geometry::ThisPart(32, 5), true, "Not defined spare area."},
        // 1024 words on an 8-bit bus: four sectors do not fit the page.
        {"1024_8bit", {32, 16, 1024, 32, 8, 5}, true, "Not defined spare area."},
        {"256_words", {32, 16, 256, 8, 8, 5}, true, "Under development."},
        {"2048_words", Geometry::LargePage2k(32, 5), false, "Under development."},
    };
    for (const GeometryCase& gc : cases) {
        SchemeHarness h(XsrCase(gc.name, gc.geo, 32, {8, 24, 8, 0}));
        h.Construct();
        h.Initialize();
        const sim::HostError e = skiptest::HostErrorOf([&] {
            if (gc.atPowerUp) {
                h.Detect();
                return;
            }
            ASSERT_FALSE(h.Detect()) << gc.name;
            h.Erase();
            h.Program();
        });
        EXPECT_EQ(e.code, 552) << gc.name;
        EXPECT_EQ(e.text, gc.text) << gc.name;
        schemetest::ExpectClean(h);
    }
    SchemeHarness h(XsrCase("trace", Geometry::ThisPart(32, 5), 32, {8, 24, 8, 0}));
    ExpectThisPartRefused(h);
}

TEST(Gbbm2Xsr, MapLimitFailsOnlyThatLane)
{
    const Geometry g = Geometry::SmallPage512(512, 137);
    std::vector<std::uint32_t> b128;
    for (std::uint32_t b = 0; b < 128; ++b) b128.push_back(100 + b);
    SchemeHarness h(XsrCase("map_limit", g, 512, {16, 372, 140, 0}, {{{}, b128, {}, {}}}));
    h.Run();
    ExpectLaneFailed(h, 1, "Map table is too small for 128 blocks on DUT2 \n");
    schemetest::ExpectClean(h);
}

TEST(Gbbm2Xsr, RandomBadBlocksKeepTheInvariants)
{
    tabletest::RandomInvariants("512", XsrCase("", Geometry::SmallPage512(64, 13), 64, kSmall), 8);
    tabletest::RandomInvariants("small16", XsrCase("", Small16(64, 13), 64, kSmall), 6);
    tabletest::RandomInvariants("bus16", XsrCase("", Geometry::Bus16(48, 13), 48, {16, 32, 16, 0}), 6);
}

}  // namespace
