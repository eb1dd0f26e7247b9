// The scheme registry: catalogue order, refusals, the 257th registration,
// the trace listing and the choice of the job's scheme by setting.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>

#include "BBMgr_None.h"
#include "BBMgr_Skip.h"
#include "BBSchemeRegistry.h"
#include "LM_Phapi.h"
#include "OseSim.h"
#include "SchemeCatalogue.h"
#include "SchemeHarness.h"
#include "TestSupport.h"

namespace {

using schemetest::kCatalogue;

// Turns a query's text slot into a string; a null slot gets a visible text, as std::string cannot
// be built from null.
std::string Str(void* slot) { return slot ? static_cast<const char*>(slot) : "<null>"; }

TEST(Registry, HoldsCatalogueRowsInCatalogueOrder)
{
    const BBSchemeRegistry& r = BBSchemeRegistry::Global();
    EXPECT_EQ(r.Refused(), 0);
    ASSERT_GE(r.Count(), 4);
    // Positions count from 1, so 0 lets the first entry pass. Strictly rising positions prove the
    // order and rule out duplicates at once.
    std::uint32_t last = 0;
    for (int i = 0; i < r.Count(); ++i) {
        const std::uint32_t pos = r.PositionAt(i);
        ASSERT_GE(pos, 1u);
        ASSERT_LE(pos, std::size(kCatalogue));
        EXPECT_GT(pos, last) << "entry " << i;
        last = pos;
        // The position counts from 1 and the table from 0. The two range assertions above keep
        // this index inside the table.
        const auto& row = kCatalogue[pos - 1];
        void* name = nullptr;
        void* id = nullptr;
        void* file = nullptr;
        void* factory = nullptr;
        BadBlockMgr::QueryFn q = r.At(i);
        ASSERT_TRUE(q(BadBlockMgr::BBQ_SCHEME_NAME, &name));
        ASSERT_TRUE(q(BadBlockMgr::BBQ_UNIQUE_ID, &id));
        ASSERT_TRUE(q(BadBlockMgr::BBQ_FILE_NAME, &file));
        ASSERT_TRUE(q(BadBlockMgr::BBQ_CONSTRUCT, &factory));
        EXPECT_EQ(Str(name), row.name) << "position " << pos;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(id), row.id) << "position " << pos;
        // A row that names a unit reports that unit, otherwise its class name. This is how "Skip
        // With 3 ByteECC" comes to be listed under BBMgr_Skip.
        EXPECT_EQ(Str(file), std::string("..\\") + (row.unit ? row.unit : row.cls)) << "position " << pos;
        EXPECT_NE(factory, nullptr);
        // Address 1 is a marker and is not followed; a query that cleared or filled the slot would
        // change it.
        void* other = reinterpret_cast<void*>(1);
        EXPECT_FALSE(q(static_cast<BadBlockMgr::BB_SUPPORT_QUERY_E>(4), &other));
        EXPECT_EQ(other, reinterpret_cast<void*>(1)) << "an unknown code stores nothing";
    }
    // The schemes of this unit are there, at their places.
    for (unsigned long id : {0x0ul, 0x1ul, 0xB5ul, 0x116ul}) EXPECT_NE(r.Find(id), nullptr) << std::hex << id;
    EXPECT_EQ(r.PositionAt(0), 1u);
    EXPECT_EQ(r.PositionAt(1), 2u);
    EXPECT_EQ(r.PositionAt(r.Count() - 1), 124u);
}

// A query function that knows only its ID, 0x1000 + N, and refuses a request for name, file or
// factory. A plain function pointer carries no data, so the template makes a separate function for
// each N.
template <int N>
bool TestQuery(BadBlockMgr::BB_SUPPORT_QUERY_E code, void** out)
{
    if (code != BadBlockMgr::BBQ_UNIQUE_ID) return false;
    *out = reinterpret_cast<void*>(static_cast<std::uintptr_t>(0x1000 + N));
    return true;
}

template <std::size_t... I>
constexpr std::array<BadBlockMgr::QueryFn, sizeof...(I)> MakeQueries(std::index_sequence<I...>)
{
    return {&TestQuery<static_cast<int>(I)>...};
}

// 256 queries fill a registry; the other two are for the registrations that must be refused.
constexpr auto kQueries = MakeQueries(std::make_index_sequence<258>());

// Returns 0 when the query fails, a value that none of the expected IDs has.
unsigned long IdAt(const BBSchemeRegistry& r, int i)
{
    unsigned long id = 0;
    EXPECT_TRUE(BBSchemeQueryId(r.At(i), &id));
    return id;
}

TEST(Registry, KeepsPositionOrderWhateverTheRegistrationOrder)
{
    BBSchemeRegistry r;
    // Add returns the number of entries after the insertion, not the place where the entry went.
    EXPECT_EQ(r.Add(kQueries[0], 30), 1);
    EXPECT_EQ(r.Add(kQueries[1], 2), 2);
    EXPECT_EQ(r.Add(kQueries[2], BBSchemeRegistry::POSITION_LAST), 3);
    EXPECT_EQ(r.Add(kQueries[3], 17), 4);
    // Sorted by position 2, 17, 30 and last, these are queries 1, 3, 0 and 2.
    const unsigned long want[] = {0x1001, 0x1003, 0x1000, 0x1002};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(IdAt(r, i), want[i]) << i;
    EXPECT_EQ(r.Find(0x1003), kQueries[3]);
    EXPECT_EQ(r.Find(0x2000), nullptr);
}

TEST(Registry, RefusesDuplicatePositionsIdsAndNull)
{
    ose_sim::ConsoleClear();
    // A registry of its own, so the refusals do not count in the global one, where other tests
    // expect none.
    BBSchemeRegistry r;
    EXPECT_EQ(r.Add(kQueries[0], 5), 1);
    // A new ID at a taken position, and after it a known ID at a free position: each call can fail
    // for one reason only.
    EXPECT_EQ(r.Add(kQueries[1], 5), -1);
    EXPECT_TRUE(testsupport::ConsoleHas("BadBlockMgr::AddBBScheme: catalogue position 5 registered twice"));
    EXPECT_EQ(r.Add(kQueries[0], 6), -1);
    EXPECT_TRUE(testsupport::ConsoleHas("BadBlockMgr::AddBBScheme: ID=0x1000 registered twice"));
    EXPECT_EQ(r.Add(nullptr, 7), -1);
    EXPECT_EQ(r.Count(), 1);
    // All three refusals are counted, the null query included, and Count stays at the single entry
    // accepted.
    EXPECT_EQ(r.Refused(), 3);
}

TEST(Registry, The257thRegistrationIsDropped)
{
    ose_sim::ConsoleClear();
    BBSchemeRegistry r;
    // POSITION_LAST may be given any number of times; the check for duplicate positions does not
    // apply to it.
    for (int i = 0; i < 256; ++i) ASSERT_EQ(r.Add(kQueries[i], BBSchemeRegistry::POSITION_LAST), i + 1);
    EXPECT_EQ(r.Add(kQueries[256], BBSchemeRegistry::POSITION_LAST), -1);
    EXPECT_EQ(r.Add(kQueries[257], 1), -1) << "a full registry takes no entry, whatever its position";
    EXPECT_EQ(r.Count(), 256);
    EXPECT_TRUE(testsupport::ConsoleHas("BadBlockMgr::AddBBScheme Over range while iNumBBQEntries = #256"));
    EXPECT_EQ(r.Find(0x1000 + 256), nullptr);
}

// Fills with blanks on the right up to n characters, as a left-justified printf field does: "None"
// gets 26 blanks for width 30. A longer text is left uncut.
std::string Pad(std::string s, std::size_t n)
{
    if (s.size() < n) s.append(n - s.size(), ' ');
    return s;
}

TEST(Registry, TraceListsEveryEntry)
{
    // The line count at the end covers the whole console, so older lines must go first.
    ose_sim::ConsoleClear();
    const int n = BadBlockMgr::GetAllBBSchemes();
    EXPECT_EQ(n, BBSchemeRegistry::Global().Count());
    EXPECT_TRUE(testsupport::ConsoleHas("Registered Bad Blocking schemes are:"));
    // The ID is printed in hexadecimal, at least two characters wide and filled with a blank: 0
    // becomes "0x 0", while 116 needs no filling.
    EXPECT_TRUE(testsupport::ConsoleHas("    " + Pad("None", 30) + "\tID=0x 0  FileName=" + Pad("..\\BBMgr_None", 20)));
    EXPECT_TRUE(testsupport::ConsoleHas("    " + Pad("Skip With 3 ByteECC", 30) + "\tID=0x116  FileName=" +
                                        Pad("..\\BBMgr_Skip", 20)));
    // One heading and one line for each entry.
    EXPECT_EQ(ose_sim::ConsoleLines().size(), static_cast<std::size_t>(n) + 1);
}

class ConstructTest : public testsupport::FrameTest {
protected:
    // A device of 64 blocks and an image of 8, 64 pages per block, at most 40 bad blocks, pages of
    // 4096 with 224 spare. Tests that need other values change a copy.
    BadBlockMgr::BB_SCHEME_PARAMS params{64, 8, 64, 40, 4096, 224, &host, 8, 0, 0, 0, 0, 0};
};

TEST_F(ConstructTest, BuildsTheSchemeNamedBySetting)
{
    struct Row {
        unsigned long id;
        const char* log;
        bool skip;
    };
    const Row rows[] = {
        {0x0, "Bad blocking scheme = None", false},
        {0x1, "Bad blocking scheme = Skip Bad Blocks", true},
        {0xB5, "Bad blocking scheme = Skip with Atmel BBM Largepage", true},
        {0x116, "Bad blocking scheme = Skip With 3 ByteECC", true},
    };
    for (const Row& row : rows) {
        host.SetSetting("Bad block handling type", row.id);
        ose_sim::ConsoleClear();
        // A null name selects the setting "Bad block handling type", the one set above;
        // MissingSetting shows the same name in its error text.
        BadBlockMgr* s = BadBlockMgr::Construct(&params, nullptr);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(host.JobLog().back(), row.log);
        EXPECT_EQ(dynamic_cast<BBMgr_Skip*>(s) != nullptr, row.skip) << std::hex << row.id;
        EXPECT_EQ(dynamic_cast<BBMgr_None*>(s) != nullptr, !row.skip) << std::hex << row.id;
        EXPECT_EQ(LM_Phapi::AlignedBufCount(), 1) << "the object lives in the module pool";
        EXPECT_EQ(s->GetBadBlockMarkOffset(), 0u);
        s->DeleteObj();
        EXPECT_EQ(LM_Phapi::AlignedBufCount(), 0);
        const auto lines = ose_sim::ConsoleLines();
        // Guards the index size() - 2, which would wrap on a shorter list.
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[lines.size() - 2], row.skip ? "BBMgr_Skip: dtor" : "BBMgr_None: dtor");
        EXPECT_EQ(lines.back(), "BadBlockMgr: dtor");
    }
}

TEST_F(ConstructTest, BlocksOfferedByNoneAndSkip)
{
    struct Row {
        unsigned long id;
        std::uint32_t dev, img, badMax;
        std::uint32_t prog, read;
    };
    // The skip schemes offer the smaller of the image and the device less the maximum: 2048 - 40 =
    // 2008 beats 2040, while an image of 100 stays 100. None ignores the maximum: it programs at
    // most the 2048 blocks of the device but still reads all 2100 of the image.
    const Row rows[] = {
        {0x1, 2048, 2040, 40, 2008, 2008},
        {0x1, 2048, 100, 40, 100, 100},
        {0x116, 2048, 2040, 40, 2008, 2008},
        // The device less the maximum is taken unsigned: a maximum above the
        // device block count leaves the image size.
        {0x1, 16, 8, 20, 8, 8},
        {0x0, 2048, 2100, 40, 2048, 2100},
        {0x0, 2048, 100, 40, 100, 100},
    };
    for (const Row& r : rows) {
        host.SetSetting("Bad block handling type", r.id);
        BadBlockMgr::BB_SCHEME_PARAMS p = params;
        p.dev_blocks = r.dev;
        p.img_blocks = r.img;
        p.blk_bad_max = r.badMax;
        BadBlockMgr* s = BadBlockMgr::Construct(&p, nullptr);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->NumBlocksProgGet(), r.prog) << std::hex << r.id << std::dec << " image " << r.img;
        EXPECT_EQ(s->NumBlocksReadGet(), r.read) << std::hex << r.id << std::dec << " image " << r.img;
        s->DeleteObj();
    }
}

TEST_F(ConstructTest, UnknownIdNamesTheSetting)
{
    // No scheme is registered under ID 5. The error text pads the ID to two characters, while the
    // longer 0x1234 below appears as it is.
    host.SetSetting("Bad block handling type", 5);
    auto e = ExpectError([&] { BadBlockMgr::Construct(&params, nullptr); });
    EXPECT_EQ(e.code, 553);
    EXPECT_EQ(e.text, "Unsupported Bad block handling type ID=0x 5");
    host.SetSetting("Bad block handling type", 0x1234);
    e = ExpectError([&] { BadBlockMgr::Construct(&params, nullptr); });
    EXPECT_EQ(e.text, "Unsupported Bad block handling type ID=0x1234");
    // Both attempts raised an error and left nothing in the pool, so there is no object to delete.
    EXPECT_EQ(LM_Phapi::AlignedBufCount(), 0);
}

TEST_F(ConstructTest, MissingSetting)
{
    // The host has no setting yet, and the error names the default setting.
    auto e = ExpectError([&] { BadBlockMgr::Construct(&params, nullptr); });
    EXPECT_EQ(e.code, 553);
    EXPECT_EQ(e.text, "Missing parameter: Bad block handling type");
    char other[] = "Scheme of %s %n";   // a name is data, never a format
    e = ExpectError([&] { BadBlockMgr::Construct(&params, other); });
    EXPECT_EQ(e.text, "Missing parameter: Scheme of %s %n");
    // The same name now passes through the stages in turn: missing, present with an unknown ID,
    // and present with a valid one.
    host.SetSetting(other, 0x77);
    e = ExpectError([&] { BadBlockMgr::Construct(&params, other); });
    EXPECT_EQ(e.text, "Unsupported Scheme of %s %n ID=0x77");
    host.SetSetting(other, 0x1);
    BadBlockMgr* s = BadBlockMgr::Construct(&params, other);
    ASSERT_NE(s, nullptr);
    s->DeleteObj();
}

TEST_F(ConstructTest, LongSettingNameIsCutAt99Characters)
{
    std::string longName(150, 'x');
    // Stored under exactly 99 characters while the lookup is given 150, so it is found only if the
    // name is cut to that length.
    host.SetSetting(std::string(99, 'x'), 0x0);
    BadBlockMgr* s = BadBlockMgr::Construct(&params, longName.data());
    ASSERT_NE(s, nullptr);
    EXPECT_NE(dynamic_cast<BBMgr_None*>(s), nullptr);
    s->DeleteObj();
}

TEST_F(ConstructTest, CallbacksLetOneSchemeBuildAnother)
{
    // Starts as a non-null marker, so the null below shows that a failed lookup clears the
    // caller's variable.
    BadBlockMgr::QueryFn q = reinterpret_cast<BadBlockMgr::QueryFn>(1);
    EXPECT_FALSE(BadBlockMgr::GetBBSchemeCallBack(0x999, &q));
    EXPECT_EQ(q, nullptr);
    ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack(0xB5, &q));
    const char* name = nullptr;
    ASSERT_TRUE(BadBlockMgr::BBSchemeGetName(q, &name));
    EXPECT_STREQ(name, "Skip with Atmel BBM Largepage");
    BadBlockMgr* s = nullptr;
    // Builds straight from the query function: no setting is read, and the job log stays empty.
    ASSERT_TRUE(BadBlockMgr::BBSchemeContruct(q, &params, &s));
    ASSERT_NE(s, nullptr);
    EXPECT_NE(dynamic_cast<BBMgr_Skip*>(s), nullptr);
    s->DeleteObj();
    EXPECT_TRUE(host.JobLog().empty()) << "only Construct logs the scheme";

    // TestQuery<1> answers for its ID alone, so it has neither a name nor a factory to give.
    EXPECT_FALSE(BadBlockMgr::BBSchemeGetName(&TestQuery<1>, &name));
    EXPECT_EQ(name, nullptr);
    // Unlike the two lookups above, which set their result to null on failure, a failed
    // construction leaves the caller's pointer as it was.
    s = reinterpret_cast<BadBlockMgr*>(2);
    EXPECT_FALSE(BadBlockMgr::BBSchemeContruct(&TestQuery<1>, &params, &s));
    EXPECT_EQ(s, reinterpret_cast<BadBlockMgr*>(2)) << "nothing stored without a factory";
}

TEST_F(ConstructTest, NoneMarkerOffsetOption)
{
    host.SetSetting("Bad block handling type", 0x0);
    // Value 1 is refused for the fixture's 4096 + 224 page but accepted for the 2048 + 64 page
    // below, where it gives offset 48.
    host.SetSetting("Bad Block Marker Offset", 1);
    auto e = ExpectError([&] { BadBlockMgr::Construct(&params, nullptr); });
    EXPECT_EQ(e.code, 553);
    EXPECT_EQ(e.text, "Invalid setting for \"BB Marker Offset\"");
    EXPECT_EQ(LM_Phapi::AlignedBufCount(), 0) << "a constructor that raises gives its block back";

    // Differs from the fixture in page and spare size only, and the setting is still 1, so the
    // page format alone decides between error and offset.
    BadBlockMgr::BB_SCHEME_PARAMS large = params;
    large.page_size = 2048;
    large.spare_size = 64;
    BadBlockMgr* s = BadBlockMgr::Construct(&large, nullptr);
    EXPECT_EQ(s->GetBadBlockMarkOffset(), 48u);
    s->DeleteObj();

    // Value 2 is accepted on the page format that refused 1, and leaves the offset at 0.
    host.SetSetting("Bad Block Marker Offset", 2);
    s = BadBlockMgr::Construct(&params, nullptr);
    EXPECT_EQ(s->GetBadBlockMarkOffset(), 0u);
    s->DeleteObj();
}

}  // namespace
