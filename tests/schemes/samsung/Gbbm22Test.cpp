// "GBBM v2.2 for XKD Image Format" (0x5F) and "TREV GBBM v2.2" (0x70): the
// partition and information pages, page images in the host work area,
// maps of several parts, the PCB page layouts of each geometry and the
// rebuild of the TREV variant.
#include <gtest/gtest.h>

#include <string>

#include "BBMgr_GBBM22_XKDImageFormat.h"
#include "SamsungTestUtil.h"

namespace {

using namespace samsungtest;
using schemetest::SchemeCase;
using schemetest::SchemeHarness;

constexpr unsigned long kXkd = 0x5F, kTrev = 0x70;

struct Info {
    std::string inf1 = "first text", inf2 = "second text";
    bool setInf1 = true, setInf2 = true;
};

// A case with the areas, "NumOfPartEntry" and the information settings;
// the texts are set on the host by Prepare.
SchemeCase Gbbm22Case(unsigned long id, std::string name, Geometry g, std::uint32_t image, const Areas& a,
                      skiptest::BadLists bad = {}, Settings partitions = {{"NumOfPartEntry", 0}})
{
    SchemeCase c = schemetest::MakeCase(std::move(name), id, g, image, std::move(bad));
    c.settings = partitions;
    for (const auto& s : AreaSettings(a)) c.settings.push_back(s);
    c.settings.push_back({"EZUNID", 0x12345678});
    c.settings.push_back({"EZUNSize", 0x400});
    return c;
}

// The host's 28-page work area and the two texts.
void Prepare(SchemeHarness& h, const Info& info = {})
{
    h.Host().SetWorkSpaceSize(28 * h.Case().geo.PageBytes());
    if (info.setInf1) h.Host().SetStringSetting("EZUNInf1", info.inf1);
    if (info.setInf2) h.Host().SetStringSetting("EZUNInf2", info.inf2);
}

Gbbm22Base* Scheme(SchemeHarness& h) { return static_cast<Gbbm22Base*>(h.Scheme()); }

Bytes Image(SchemeHarness& h, unsigned kind, int lane)
{
    const unsigned char* p = Scheme(h)->PageImage(kind, lane);
    return Bytes(p, p + h.Case().geo.PageBytes());
}

constexpr Areas kSmall{16, 48, 16, 0};
// 2048-byte pages on 64 blocks: RBA 48-63.
constexpr Areas kLarge{16, 48, 16, 0};

TEST(Gbbm22, PartitionPage)
{
    {
        SchemeHarness h(Gbbm22Case(kXkd, "none", Geometry::SmallPage512(64), 64, kSmall));
        Prepare(h);
        h.Run();
        Bytes want = Blank(h.Case().geo);
        std::memcpy(want.data(), "XSRPARTI", 8);
        tabletest::SetLe32(want, 8, 0x00011000);
        tabletest::SetLe32(want, 12, 0);
        EXPECT_EQ(Bytes(want.begin() + 8, want.begin() + 12), (Bytes{0x00, 0x10, 0x01, 0x00}));
        // No spare bytes on the partition page.
        EXPECT_EQ(tabletest::Programmed(h, 0, 63, 2), want);
        EXPECT_EQ(tabletest::Programmed(h, 0, 63, 3), want);
        schemetest::ExpectClean(h);
    }
    {
        const Settings parts = {{"NumOfPartEntry", 2},      {"Partition 1 ID", 0x0100}, {"Partition 1 Attribute", 1},
                                {"Partition 1 Start", 0},    {"Partition 1 Length", 0x40}, {"Partition 2 ID", 0x0200},
                                {"Partition 2 Attribute", 2}, {"Partition 2 Start", 0x40}, {"Partition 2 Length", 0x8}};
        SchemeHarness h(Gbbm22Case(kXkd, "two", Geometry::SmallPage512(64), 64, kSmall, {}, parts));
        Prepare(h);
        h.Run();
        const Bytes p = Image(h, Gbbm22Base::kParti, 1);
        EXPECT_EQ(tabletest::Le32(p.data() + 12), 2u);
        EXPECT_EQ(Bytes(p.begin() + 16, p.begin() + 32),
                  (Bytes{0x00, 0x01, 0, 0, 0x01, 0, 0, 0, 0, 0, 0, 0, 0x40, 0, 0, 0}));
        EXPECT_EQ(tabletest::Le32(p.data() + 32), 0x200u);
        EXPECT_EQ(tabletest::Le32(p.data() + 40), 0x40u);
        EXPECT_EQ(p[48], 0xFF);
        schemetest::ExpectClean(h);
    }
}

TEST(Gbbm22, SettingFaults)
{
    struct Row {
        const char* name;
        Settings extra;          // settings put first
        std::size_t workPages;
        Info info;
        const char* text;
    };
    const Row rows[] = {
        // The tables and the page hold 31 entries.
        {"32_partitions", {{"NumOfPartEntry", 32}}, 28, {}, "Unexpected setting for NumOfPartEntry"},
        {"missing_partition", {{"NumOfPartEntry", 3}}, 28, {}, "Missing parameter: Partition 2 Start"},
        // The 28 page images need their room in the work area.
        {"small_work_area", {}, 27, {}, "No enough memory allocated"},
        {"no_work_area", {}, 0, {}, "No enough memory allocated"},
        // Both texts are required.
        {"no_inf1", {}, 28, {"a", "b", false, true}, "Missing parameter: EZUNInf1"},
        {"no_inf2", {}, 28, {"a", "b", true, false}, "Missing parameter: EZUNInf2"},
    };
    for (const Row& r : rows) {
        SchemeCase c = Gbbm22Case(kXkd, r.name, Geometry::SmallPage512(64), 64, kSmall, {},
                                  {{"NumOfPartEntry", 0},
                                   {"Partition 1 ID", 1},
                                   {"Partition 1 Attribute", 1},
                                   {"Partition 1 Start", 1},
                                   {"Partition 1 Length", 1},
                                   {"Partition 2 ID", 1},
                                   {"Partition 2 Attribute", 1}});
        for (const auto& [name, value] : r.extra)
            for (auto& s : c.settings)
                if (s.first == name) s.second = value;
        SchemeHarness h(c);
        Prepare(h, r.info);
        h.Host().SetWorkSpaceSize(r.workPages * c.geo.PageBytes());
        ExpectInitializeError(h, 553, r.text);
    }
}

TEST(Gbbm22, InformationPage)
{
    const std::string longText(300, 'x');
    SchemeHarness h(Gbbm22Case(kXkd, "info", Geometry::LargePage2k(64, 10), 64, kLarge));
    Prepare(h, {"abc", longText});
    h.Run();
    Bytes want = Blank(h.Case().geo);
    tabletest::SetLe32(want, 0, 0x12345678);
    tabletest::SetLe32(want, 4, 0x400);
    // A short text ends with its terminator, 0xFF after it.
    std::memcpy(want.data() + 8, "abc", 4);
    std::memset(want.data() + 260, 'x', 252);
    PutLargeSpareMark(want, 2048);
    EXPECT_EQ(Image(h, Gbbm22Base::kInfo, 0), want);
    schemetest::ExpectClean(h);
}

// The 2048-byte composition: sectors A, A, B, B; chunk j the first 16
// spare bytes of its source, bytes 8-11 of a page image's chunk the
// complemented code of the sector and 00.
Bytes ComposeAABB(const Geometry& g, const Bytes* a, std::size_t aPart, const Bytes* b, std::size_t bPart)
{
    const std::uint32_t main = MainBytes(g);
    Bytes out = Blank(g);
    for (unsigned j = 0; j < 4; ++j) {
        const Bytes* src = j < 2 ? a : b;
        const std::size_t part = j < 2 ? aPart : bPart;
        if (!src) continue;
        PutSector(out, j, *src, g, part);
        EccGen3(src->data() + 512 * part, true);
        for (int i = 0; i < 3; ++i) out[main + 16 * j + 8 + i] = ecc_gen[i];
        out[main + 16 * j + 11] = 0x00;
    }
    return out;
}

TEST(Gbbm22, LargePagesCarryPerSectorCodes)
{
    // Lane 1: 130 unlocked-area bad blocks fill map part 0 and begin part 1.
    std::vector<std::uint32_t> many;
    for (std::uint32_t b = 0; b < 130; ++b) many.push_back(200 + b);
    SchemeCase c = Gbbm22Case(kXkd, "large", Geometry::LargePage2k(512, 140), 160, {16, 360, 152, 0},
                              {{{10}, many, {}, {}}});
    SchemeHarness h(c);
    Prepare(h);
    h.Run();
    EXPECT_TRUE(h.Host().FailReports().empty());
    const Geometry& G = c.geo;
    const std::uint32_t D = 8, main = MainBytes(G);
    // Slots of lane 0: RBA 360-363 up, 511 and 510 down.
    ASSERT_EQ(h.ProgrammedAt(0, D + 2), 362);
    Bytes ulock = Blank(G);
    PutHeader(ulock, "ULOCKPCH", 363);
    PutLargeSpareMark(ulock, main);
    Bytes info = Blank(G);
    tabletest::SetLe32(info, 0, 0x12345678);
    tabletest::SetLe32(info, 4, 0x400);
    std::memcpy(info.data() + 8, "first text", 11);
    std::memcpy(info.data() + 260, "second text", 12);
    PutLargeSpareMark(info, main);
    EXPECT_EQ(tabletest::Programmed(h, 0, 362, 0), ComposeAABB(G, &ulock, 0, &info, 0));
    Bytes ulock2 = ulock;
    ulock2[10] = 0x6A;   // the second names the first UPCB, 362
    ulock2[11] = 0x01;
    EXPECT_EQ(tabletest::Programmed(h, 0, 363, 0), ComposeAABB(G, &ulock2, 0, &info, 0));
    Bytes lock = Blank(G);
    PutHeader(lock, "LOCKPCHD", 510);
    PutLargeSpareMark(lock, main);
    Bytes parti = Blank(G);
    std::memcpy(parti.data(), "XSRPARTI", 8);
    tabletest::SetLe32(parti, 8, 0x00011000);
    tabletest::SetLe32(parti, 12, 0);
    PutLargeSpareMark(parti, main);
    EXPECT_EQ(tabletest::Programmed(h, 0, 511, 0), ComposeAABB(G, &lock, 0, &parti, 0));
    Bytes locked = Blank(G);
    PutMapPart(locked, 0, {{10, 509}}, 360);
    for (std::size_t p : {512u, 1024u, 1536u}) PutMapPart(locked, p, {}, 360);
    PutLargeSpareMark(locked, main);
    EXPECT_EQ(tabletest::Programmed(h, 0, 511, 1), ComposeAABB(G, &locked, 0, &locked, 1));
    for (std::uint32_t p = 2; p < 64; ++p) EXPECT_EQ(tabletest::Programmed(h, 0, 362, p), Blank(G)) << p;
    for (std::uint32_t k : {D, D + 1, D + 5})
        EXPECT_EQ(tabletest::Programmed(h, 0, static_cast<std::uint32_t>(h.ProgrammedAt(0, k)), 0), Blank(G)) << k;

    // Lane 1's unlocked map: 127 entries in part 0, 3 in part 1, each part
    // with its header.
    std::vector<MapEntry> part0, part1;
    for (std::uint32_t k = 0; k < 130; ++k) (k < 127 ? part0 : part1).push_back({200 + k, 364 + k});
    Bytes unlocked = Blank(G);
    PutMapPart(unlocked, 0, part0, 360);
    PutMapPart(unlocked, 512, part1, 360);
    PutMapPart(unlocked, 1024, {}, 360);
    PutMapPart(unlocked, 1536, {}, 360);
    PutLargeSpareMark(unlocked, main);
    EXPECT_EQ(Image(h, Gbbm22Base::kUnlockedMap, 1), unlocked);
    EXPECT_EQ(tabletest::Programmed(h, 1, 362, 1), ComposeAABB(G, &unlocked, 0, &unlocked, 1));
    schemetest::ExpectClean(h);
}

TEST(Gbbm22, MapLimitsByPageSize)
{
    struct Row {
        const char* name;
        Geometry geo;
        std::uint32_t passing;   // the most listed blocks that still pass
    };
    // Two parts reach the device on 2048-byte compositions, one on
    // 512-word pages (on a 16-bit bus too).
    const Row rows[] = {
        {"large", Geometry::LargePage2k(600, 300), 254},
        {"small", Geometry::SmallPage512(600, 300), 127},
        {"small16", Small16(600, 300), 127},
    };
    for (const Row& r : rows) {
        std::vector<std::uint32_t> pass, fail;
        for (std::uint32_t b = 0; b <= r.passing; ++b) fail.push_back(20 + b);
        pass.assign(fail.begin(), fail.end() - 1);
        SchemeHarness h(Gbbm22Case(kXkd, r.name, r.geo, 310, {16, 300, 300, 0}, {{{}, fail, pass, {}}}));
        Prepare(h);
        h.Construct();
        h.Initialize();
        EXPECT_FALSE(h.Detect()) << r.name;
        ExpectLaneFailed(h, 1, "Map table is too small for " + std::to_string(r.passing + 1) + " blocks on DUT2 \n");
        EXPECT_EQ(h.Host().LanesInJob(), 0xDu) << r.name;
        schemetest::ExpectClean(h);
    }
}

TEST(Gbbm22, SmallPageLayouts)
{
    for (const Geometry& g : {Geometry::SmallPage512(64, 10), Small16(64, 10)}) {
        for (int flag : {0, 1}) {
            SchemeHarness h(Gbbm22Case(kXkd, "small", g, 64, {16, 48, 16, 8}, {{{10}, {}, {}, {}}}));
            Prepare(h);
            h.Host().SetSystemFlag(8, flag);
            h.Run();
            const bool bus16 = g.word_bits == 16;
            const bool swap = bus16 && flag == 0;
            const std::uint32_t D = 40, main = MainBytes(g);
            // With UBA start 8 the PCB logical blocks are still D to D + 5.
            EXPECT_EQ(h.Scheme()->NumBlocksProgGet(), D + 6);
            EXPECT_EQ(h.ProgrammedAt(0, D + 2), 50);
            Bytes ulock = Blank(g);
            PutHeader(ulock, "ULOCKPCH", 51);
            if (bus16) {
                ulock[main + 5] = ulock[main + 21] = 0xFE;
            } else {
                PutSmallSpare(ulock, main, true, 48 * 32);
            }
            if (swap) Swap16(ulock);
            if (bus16) std::copy(ulock.begin(), ulock.begin() + 512, ulock.begin() + 512);
            EXPECT_EQ(tabletest::Programmed(h, 0, 50, 0), ulock) << g.word_bits << flag;
            EXPECT_EQ(tabletest::Programmed(h, 0, 50, bus16 ? 1 : 2), Blank(g));
            Bytes lockedMap = Blank(g);
            PutMapPart(lockedMap, 0, {{10, 61}}, 48);
            if (bus16) {
                PutMapPart(lockedMap, 512, {}, 48);
                lockedMap[main + 5] = lockedMap[main + 21] = 0xFE;
            } else {
                PutSmallSpare(lockedMap, main, false);
            }
            if (swap) Swap16(lockedMap);
            if (bus16) std::copy(lockedMap.begin(), lockedMap.begin() + 512, lockedMap.begin() + 512);
            EXPECT_EQ(tabletest::Programmed(h, 0, 63, bus16 ? 2 : 4), lockedMap) << g.word_bits << flag;
            EXPECT_EQ(tabletest::Programmed(h, 0, 63, bus16 ? 4 : 5), bus16 ? Blank(g) : lockedMap);
            // Data block 2 sits on block 10, replaced from below the LPCBs down.
            EXPECT_EQ(h.ProgrammedAt(0, 2), 61);
            schemetest::ExpectClean(h);
        }
    }
}

TEST(Gbbm22, TrevRebuildsAtTheFirstImagePage)
{
    for (unsigned long id : {kXkd, kTrev}) {
        SchemeHarness h(Gbbm22Case(id, "rebuild", Geometry::SmallPage512(64), 64, kSmall));
        Prepare(h);
        h.Construct();
        h.Initialize();
        ASSERT_FALSE(h.Detect());
        auto& work = h.Host().WorkSpace();
        ImagePageInfo w = h.Host().MakeWindow(0, 64);
        BadBlockMgr::DATA_MODE_E mode{};
        unsigned char* data[4] = {};
        for (int round = 0; round < 2; ++round) {
            work[0] = 'Z';
            h.Scheme()->PageDataGet(0, 0, mode, data, w);
            EXPECT_EQ(work[0], id == kTrev ? 'U' : 'Z') << id << " round " << round;
        }
        h.Scheme()->PageDataGet(0, 1, mode, data, w);
        work[0] = 'Z';
        h.Scheme()->PageDataGet(0, 1, mode, data, w);
        EXPECT_EQ(work[0], 'Z') << "only page 0 of block 0";
        schemetest::ExpectClean(h);
    }
}

TEST(Gbbm22, ThisPartStopsThePowerUp)
{
    for (unsigned long id : {kXkd, kTrev}) {
        SchemeHarness h(Gbbm22Case(id, "this_part", Geometry::ThisPart(32, 5), 10, {8, 22, 10, 0}));
        Prepare(h);
        ExpectThisPartRefused(h);
    }
}

TEST(Gbbm22, RandomBadBlocksKeepTheInvariants)
{
    auto prepare = [](SchemeHarness& h) { Prepare(h); };
    for (unsigned long id : {kXkd, kTrev}) {
        const std::string n = id == kXkd ? "xkd_" : "trev_";
        tabletest::RandomInvariants(n + "512", Gbbm22Case(id, "", Geometry::SmallPage512(64, 10), 40, kSmall), 5,
                                    prepare);
        tabletest::RandomInvariants(n + "small16", Gbbm22Case(id, "", Small16(64, 10), 40, kSmall), 4, prepare);
        tabletest::RandomInvariants(n + "bus16", Gbbm22Case(id, "", Geometry::Bus16(48, 10), 28, {16, 32, 16, 0}), 4,
                                    prepare);
        tabletest::RandomInvariants(n + "large",
                                    Gbbm22Case(id, "", Geometry::LargePage2k(48, 10), 28, {16, 32, 16, 0}), 4, prepare);
    }
}

}  // namespace
