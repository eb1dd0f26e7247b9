// Shared scheme services: the checks after detection, the bad-block report
// and its splitting, the default page lookup, the size checks and the
// byte-order copies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SchemeHarness.h"
#include "TestSupport.h"

namespace {

using schemetest::Geometry;
using schemetest::SchemeCase;
using schemetest::SchemeHarness;
using testsupport::HostErrorOf;

// Job-log lines after the four lines of the bad-block report.
std::vector<std::string> AfterReport(const std::vector<std::string>& log)
{
    std::size_t at = 0;
    for (std::size_t i = 0; i < log.size(); ++i)
        if (log[i].rfind("Skt1 bad blocks= ", 0) == 0) at = i + 1;
    return {log.begin() + static_cast<std::ptrdiff_t>(at), log.end()};
}

struct NotifyCase {
    const char* name;
    std::uint32_t badMax;
    unsigned long rgbStart;
    unsigned long rgbSize;
    std::array<std::vector<std::uint32_t>, 4> bad;
    std::vector<std::string> messages;
    std::vector<unsigned> failedMasks;
    bool noneLeft;
};

TEST(BadBlocksReadNotify, MessagesAndFailedSockets)
{
    const NotifyCase cases[] = {
        {"too many", 3, 0, 0, {{{1, 2, 3, 4, 5}, {}, {}, {}}},
         {"To many bad blocks on Skt4, need:5 blocks"}, {0x1}, false},
        {"block 0", 40, 0, 0, {{{}, {}, {}, {0, 7}}}, {"Block 0 is bad on Skt1"}, {0x8}, false},
        {"required good area", 40, 10, 5, {{{}, {3, 12}, {9, 15}, {}}},
         {"Bad block in Required good block area on Skt3"}, {0x2}, false},
        {"block 0 comes first", 40, 10, 5, {{{}, {}, {0, 11}, {}}}, {"Block 0 is bad on Skt2"}, {0x4}, false},
        {"every socket", 2, 6, 1, {{{0}, {0, 5}, {1, 2, 3}, {6, 7}}},
         {"Block 0 is bad on Skt4", "Block 0 is bad on Skt3", "To many bad blocks on Skt2, need:4 blocks",
          "Bad block in Required good block area on Skt1"},
         {0x1, 0x2, 0x4, 0x8}, true},
        {"nothing wrong", 40, 10, 5, {{{1, 2}, {}, {20}, {63}}}, {}, {}, false},
    };
    for (const auto& c : cases) {
        SchemeCase sc;
        sc.name = c.name;
        sc.geo = Geometry::ThisPart(64, c.badMax);
        sc.bad = c.bad;
        sc.settings = {{"Required good block area: Start block", c.rgbStart},
                       {"Required good block area: Number of blocks", c.rgbSize}};
        SchemeHarness h(sc);
        h.Construct();
        h.Initialize();
        EXPECT_EQ(h.Detect(), c.noneLeft) << c.name;
        EXPECT_EQ(AfterReport(h.Host().JobLog()), c.messages) << c.name;
        std::vector<unsigned> masks;
        for (const auto& f : h.Host().FailReports()) {
            masks.push_back(f.mask);
            EXPECT_EQ(f.op, 6);
            EXPECT_EQ(f.address, 0u);
            EXPECT_EQ(f.value, 1u);
        }
        EXPECT_EQ(masks, c.failedMasks) << c.name;
        schemetest::ExpectClean(h);
    }
}

TEST(BadBlocksReadNotify, TooManyCutsTheListBackToTheMaximum)
{
    SchemeCase c;
    c.geo = Geometry::ThisPart(64, 3);
    c.bad[0] = {1, 2, 3, 4, 5, 6};
    SchemeHarness h(c);
    h.Construct();
    h.Initialize();
    h.Detect();
    unsigned long* t = nullptr;
    EXPECT_EQ(h.Scheme()->GetBadBlockTable(0, &t), 3u);
    EXPECT_EQ(t[2], 3u);
    EXPECT_EQ(t[3], 0u);
}

TEST(BadBlocksReadNotify, FirstOfTheTwoChecksInListOrderWins)
{
    SchemeCase c;
    c.geo = Geometry::ThisPart(64);
    c.settings = {{"Required good block area: Start block", 10}, {"Required good block area: Number of blocks", 5}};
    SchemeHarness h(c);
    BadBlockMgr& s = h.Construct();
    h.Initialize();
    s.NewDevicesNotify();
    s.ReportBadBlock(0x4, 11);
    s.ReportBadBlock(0x4, 0);
    EXPECT_FALSE(s.BadBlocksReadNotify());
    EXPECT_EQ(h.Host().JobLog().back(), "Bad block in Required good block area on Skt2");
}

TEST(MgrLogMsg, CutsAfterTheLastCommaWithin85)
{
    SchemeHarness h(SchemeCase{});
    BadBlockMgr& s = h.Construct();
    const auto posted = [&](std::string line, int length) {
        const std::size_t before = h.Host().JobLog().size();
        std::vector<char> buf(line.begin(), line.end());
        buf.push_back('\0');
        s.MgrLogMsg(buf.data(), length);
        const auto& log = h.Host().JobLog();
        return std::vector<std::string>(log.begin() + static_cast<std::ptrdiff_t>(before), log.end());
    };
    std::string commas;
    for (int i = 0; i < 60; ++i) commas += "a,";
    EXPECT_EQ(posted(commas, 200), (std::vector<std::string>{commas.substr(0, 84), commas.substr(84)}));
    const std::string plain(200, 'x');
    EXPECT_EQ(posted(plain, 300), (std::vector<std::string>{plain.substr(0, 85), plain.substr(85, 85),
                                                            plain.substr(170)}));
    const std::string exact(85, 'y');
    EXPECT_EQ(posted(exact, 100), std::vector<std::string>{exact});
    EXPECT_EQ(posted(plain, 0), std::vector<std::string>{plain}) << "no length: posted unchanged";
    EXPECT_EQ(posted(plain, 10), std::vector<std::string>{plain.substr(0, 10)}) << "measured within the length";
    EXPECT_EQ(posted("", 100), std::vector<std::string>{""});
}

TEST(PostBadBlockInfo, OneLinePerSocketInSocketNumbering)
{
    SchemeCase c;
    c.geo = Geometry::ThisPart(2048);
    c.imageBlocks = 1;
    c.lanes = 0x7;
    c.bad[0] = {5, 1020};
    c.bad[2] = {33};
    SchemeHarness h(c);
    h.Construct();
    h.Initialize();
    h.Detect();
    const auto& log = h.Host().JobLog();
    ASSERT_GE(log.size(), 4u);
    const std::vector<std::string> lines(log.end() - 4, log.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"Skt4 bad blocks= < 2> 5, 1020,", "Skt3 bad blocks= < 0>",
                                               "Skt2 bad blocks= < 1> 33,", "Skt1 bad blocks= <disabled> "}));
}

TEST(PostBadBlockInfo, LongReportIsPostedInPieces)
{
    SchemeCase c;
    c.geo = Geometry::ThisPart(256, 40);
    c.imageBlocks = 1;
    for (std::uint32_t b = 100; b < 130; ++b) c.bad[0].push_back(b);
    SchemeHarness h(c);
    h.Construct();
    h.Initialize();
    h.Detect();
    std::string full = "Skt4 bad blocks= <30>";
    // Appended piece by piece: g++ 12 at -O3 takes " " + std::string for an
    // overlapping copy (a false -Wrestrict).
    for (int b = 100; b < 130; ++b) {
        full += ' ';
        full += std::to_string(b);
        full += ',';
    }
    const auto& log = h.Host().JobLog();
    std::size_t first = 0;
    while (first < log.size() && log[first].rfind("Skt4", 0) != 0) ++first;
    std::string joined;
    std::size_t i = first;
    for (; i < log.size() && log[i].rfind("Skt3", 0) != 0; ++i) {
        EXPECT_LE(log[i].size(), 85u);
        joined += log[i];
    }
    EXPECT_EQ(joined, full);
    EXPECT_GE(i - first, 2u);
    for (std::size_t k = first; k + 1 < i; ++k) EXPECT_EQ(log[k].back(), ',') << log[k];
    EXPECT_EQ(log[i], "Skt3 bad blocks= < 0>");
}

class PageLookup : public ::testing::Test {
protected:
    void Build(std::uint32_t badMax)
    {
        SchemeCase c;
        c.geo = Geometry::SmallPage512(16, badMax);
        c.imageBlocks = 8;
        h = std::make_unique<SchemeHarness>(c);
        h->Construct();
        h->Initialize();
        h->Detect();
    }
    void Expect40(unsigned long block, unsigned long page, ImagePageInfo& w)
    {
        BadBlockMgr::DATA_MODE_E mode;
        unsigned char* data[4] = {};
        auto e = HostErrorOf([&] { h->Scheme()->PageDataGet(block, page, mode, data, w); });
        EXPECT_EQ(e.code, 40) << "block " << block << " page " << page;
        EXPECT_FALSE(e.hasText);
    }
    std::unique_ptr<SchemeHarness> h;
};

TEST_F(PageLookup, PointsIntoTheWindowForEveryPageOfIt)
{
    Build(2);
    ImagePageInfo w = h->Host().MakeWindow(2, 2);
    for (unsigned long b : {2ul, 3ul}) {
        for (unsigned long p : {0ul, 31ul}) {
            BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
            unsigned char* data[4] = {};
            h->Scheme()->PageDataGet(b, p, mode, data, w);
            EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SHARED);
            for (int i = 1; i < 4; ++i) EXPECT_EQ(data[i], data[0]);
            const auto want = h->ImagePage(static_cast<std::uint32_t>(b), static_cast<std::uint32_t>(p));
            EXPECT_EQ(std::vector<std::uint8_t>(data[0], data[0] + want.size()), want) << b << "/" << p;
        }
    }
}

TEST_F(PageLookup, RefusesPagesOutsideTheWindowOrTheBlock)
{
    Build(2);
    ImagePageInfo w = h->Host().MakeWindow(2, 2);
    Expect40(1, 31, w);   // before the window's start
    Expect40(4, 0, w);    // past its end
    Expect40(2, 32, w);   // page index = pages per block
    Expect40(8, 0, w);    // past the image
    ImagePageInfo empty = w;
    empty.beg_data_p = nullptr;
    Expect40(2, 0, empty);
}

TEST_F(PageLookup, RefusesABlockBeyondWhatTheSchemeOffers)
{
    Build(10);   // offers min(8, 16 - 10) = 6 blocks
    ASSERT_EQ(h->Scheme()->NumBlocksProgGet(), 6u);
    ImagePageInfo w = h->Host().MakeWindow(5, 3);
    const std::uint32_t blockBytes = 32 * (512 + 16);
    BadBlockMgr::DATA_MODE_E mode;
    unsigned char* data[4] = {};
    h->Scheme()->PageDataGet(5, 0, mode, data, w);
    EXPECT_EQ(data[0], w.beg_data_p);
    // Equal to the count still passes: the page lies in the image and the window.
    h->Scheme()->PageDataGet(6, 1, mode, data, w);
    EXPECT_EQ(data[0], w.beg_data_p + blockBytes + 528);
    Expect40(7, 0, w);
}

struct SizeCase {
    const char* text;
    unsigned long max;
    std::uint32_t devMax, dieStart, dieEnd, imgStart, imgEnd;
    int code;
    const char* error;
};

TEST(UserDataSizeCheck, SingleAndMultiDieLimits)
{
    const SizeCase cases[] = {
        {"1000", 1000, 0, 0, 0, 0, 0, 0, nullptr},
        {"1001", 1000, 0, 0, 0, 0, 0, 41,
         "User data image size exceeds maximum available size (1001 bytes provided, 1000 bytes max)"},
        {"5001", 9999, 5000, 0, 0, 0, 0, 41,
         "Whole user data image size exceeds whole maximum available size on the devic (5001 bytes provided, "
         "5000 bytes max)"},
        {"4000", 9999, 5000, 1000, 4000, 500, 4000, 41,
         "User data image size for the Die exceeds maximum available size on the Die (3500 bytes provided, 3000 "
         "bytes max)"},
        {"4000", 2500, 5000, 1000, 4000, 0, 2000, 41,
         "User data image size exceeds maximum available size on the Die for the requirement of the "
         "BadBlockScheme (3000 bytes provided, 2500 bytes max)"},
        {"4000", 3000, 5000, 1000, 4000, 0, 2000, 0, nullptr},
        {"12x", 3000, 0, 0, 0, 0, 0, 553, "Invalid user data image size: 12x"},
        {"", 3000, 0, 0, 0, 0, 0, 553, "Invalid user data image size: "},
    };
    for (const auto& c : cases) {
        SchemeCase sc;
        sc.dev_max_img_size = c.devMax;
        sc.die_start_addr = c.dieStart;
        sc.die_end_addr = c.dieEnd;
        sc.die_img_start_addr = c.imgStart;
        sc.die_img_end_addr = c.imgEnd;
        SchemeHarness h(sc);
        h.Host().SetImageSizeText(c.text);
        BadBlockMgr& s = h.Construct();
        if (!c.error) {
            EXPECT_EQ(s.UserDataSizeCheck(c.max), std::stoul(c.text));
            continue;
        }
        auto e = HostErrorOf([&] { s.UserDataSizeCheck(c.max); });
        EXPECT_EQ(e.code, c.code) << c.text;
        EXPECT_EQ(e.text, c.error);
    }
}

TEST(GetBadBlockTable, AssertsOnItsArguments)
{
    SchemeHarness h(SchemeCase{});
    BadBlockMgr& s = h.Construct();
    h.Initialize();
    auto e = HostErrorOf([&] { s.GetBadBlockTable(0, nullptr); });
    EXPECT_EQ(e.code, 32);
    EXPECT_EQ(e.text, "assert failed: pBBTable != NULL");
    unsigned long* t = nullptr;
    e = HostErrorOf([&] { s.GetBadBlockTable(4, &t); });
    EXPECT_EQ(e.code, 32);
    EXPECT_EQ(e.text, "assert failed: nDUT < MAX_SOCKET_NUM");
}

TEST(SFValueGetPrivate, MissingSettingNamesItWithTheCallersPlace)
{
    SchemeCase c;
    c.settings = {{"Some value", 77}};
    SchemeHarness h(c);
    BadBlockMgr& s = h.Construct();
    unsigned long v = 0;
    EXPECT_TRUE(s.SFValueGetPrivate("Some value", &v, 12, "bbm\\Caller"));
    EXPECT_EQ(v, 77u);
    auto e = HostErrorOf([&] { s.SFValueGetPrivate("Other %s value", &v, 345, "bbm\\Caller"); });
    EXPECT_EQ(e.code, 553);
    EXPECT_EQ(e.text, "Missing parameter: Other %s value");
    EXPECT_EQ(e.line, 345);
    EXPECT_EQ(e.file, "bbm\\Caller");
    EXPECT_EQ(BadBlockMgr::SocketNumChange(1), 4u);
    EXPECT_EQ(BadBlockMgr::SocketNumChange(4), 1u);
}

TEST(ByteOrder, SwapEndianUnits)
{
    SchemeCase c16;
    c16.geo = Geometry::Bus16(16);
    SchemeHarness h(c16);
    BadBlockMgr& s = h.Construct();
    std::vector<unsigned char> src = {1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<unsigned char> dst(8, 0);
    s.BBMgr_SwapEndian(src.data(), 8, dst.data(), 16);
    EXPECT_EQ(dst, (std::vector<unsigned char>{2, 1, 4, 3, 6, 5, 8, 7}));
    s.BBMgr_SwapEndian(src.data(), 8, dst.data(), 32);
    EXPECT_EQ(dst, (std::vector<unsigned char>{4, 3, 2, 1, 8, 7, 6, 5}));
    s.BBMgr_SwapEndian(src.data(), 8, dst.data(), 8);
    EXPECT_EQ(dst, src);
    std::vector<unsigned char> inPlace = src;
    s.BBMgr_SwapEndian(inPlace.data(), 4, nullptr, 0);   // the device's 16-bit words
    EXPECT_EQ(inPlace, (std::vector<unsigned char>{2, 1, 4, 3, 5, 6, 7, 8}));
    std::vector<unsigned char> page((1024 + 32) * 2);
    for (std::size_t i = 0; i < page.size(); ++i) page[i] = static_cast<unsigned char>(i);
    s.BBMgr_SwapEndian(page.data(), 0, nullptr, 16);     // count 0: one page
    EXPECT_EQ(page[page.size() - 1], static_cast<unsigned char>(page.size() - 2));

    std::vector<unsigned char> odd = src;
    auto e = HostErrorOf([&] { s.BBMgr_SwapEndian(odd.data(), 7, nullptr, 16); });
    EXPECT_EQ(e.code, 553);
    EXPECT_EQ(e.text, "wrong parameters A\n");
    EXPECT_EQ(odd, src) << "refused before touching the data";
    e = HostErrorOf([&] { s.BBMgr_SwapEndian(odd.data(), 6, nullptr, 32); });
    EXPECT_EQ(e.text, "wrong parameters A\n");
    e = HostErrorOf([&] { s.BBMgr_SwapEndian(odd.data(), 6, nullptr, 24); });
    EXPECT_EQ(e.text, "wrong parameters 2\n");
    e = HostErrorOf([&] { s.BBMgr_SwapEndian(nullptr, 6, nullptr, 16); });
    EXPECT_EQ(e.text, "wrong parameters 1\n");
}

// The source words are values in host order, as the engine's table pass
// delivers them; the bytes that come out must not depend on the host.
unsigned char* WordBytes(std::vector<unsigned short>& words) { return reinterpret_cast<unsigned char*>(words.data()); }

TEST(ByteOrder, FlexmemcpyForTheDeviceWidth)
{
    SchemeHarness h(SchemeCase{});   // 8-bit bus
    BadBlockMgr& s = h.Construct();
    // An 8-bit lane's word: its byte in the low half, the undriven lines high.
    std::vector<unsigned short> words = {0x1234, 0xABCD, 0xFF00};
    std::vector<unsigned char> out(6, 0xEE);
    s.BBTable_Flexmemcpy(out.data(), WordBytes(words), 3, 0);
    EXPECT_EQ(out, (std::vector<unsigned char>{0x34, 0xCD, 0x00, 0xEE, 0xEE, 0xEE}));
    out.assign(6, 0xEE);
    s.BBTable_Flexmemcpy(out.data(), WordBytes(words), 2, 16);
    EXPECT_EQ(out, (std::vector<unsigned char>{0x12, 0x34, 0xAB, 0xCD, 0xEE, 0xEE})) << "high byte first";
    std::vector<unsigned short> page(4320, 0xFF5A);
    std::vector<unsigned char> half(4320 + 1, 0);
    s.BBTable_Flexmemcpy(half.data(), WordBytes(page), 0, 8);   // count 0: the page's words
    EXPECT_EQ(half[0], 0x5A);
    EXPECT_EQ(half[4319], 0x5A);
    EXPECT_EQ(half[4320], 0);
    std::vector<unsigned short> inPlace = {0xFF01, 0xFF02, 0xFF03, 0xFF04};
    s.BBTable_Flexmemcpy(WordBytes(inPlace), WordBytes(inPlace), 4, 8);
    EXPECT_EQ(std::vector<unsigned char>(WordBytes(inPlace), WordBytes(inPlace) + 4),
              (std::vector<unsigned char>{1, 2, 3, 4}));
    auto e = HostErrorOf([&] { s.BBTable_Flexmemcpy(out.data(), WordBytes(words), 2, 12); });
    EXPECT_EQ(e.code, 553);
    EXPECT_EQ(e.text, "BBTable_Flexmemcpy Error\n");
}

// A 16-bit part's table page: copied, then put in device byte order with
// the byte-order copy, each word's low byte comes first, as schemes read it.
TEST(ByteOrder, FlexmemcpyThenSwapGivesSixteenBitDeviceOrder)
{
    SchemeCase c16;
    c16.geo = Geometry::Bus16(16);
    SchemeHarness h(c16);
    BadBlockMgr& s = h.Construct();
    std::vector<unsigned short> page(1024 + 32, 0xFFFF);
    page[0] = 0x6242;   // "Bb" as the device holds it: 'B' on the low lines
    page[1] = 0x3074;   // "t0"
    page[1024 + 31] = 0x1234;
    std::vector<unsigned char> bytes(2 * page.size(), 0);
    s.BBTable_Flexmemcpy(bytes.data(), WordBytes(page), 0, 0);   // a whole page at the device width
    EXPECT_EQ(bytes[0], 0x62);
    EXPECT_EQ(bytes[1], 0x42);
    s.BBMgr_SwapEndian(bytes.data(), 0, nullptr, 0);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "Bbt0");
    EXPECT_EQ(bytes[bytes.size() - 2], 0x34);
    EXPECT_EQ(bytes[bytes.size() - 1], 0x12);
    // Moved onto itself the words end the same way.
    s.BBTable_Flexmemcpy(WordBytes(page), WordBytes(page), 2, 16);
    EXPECT_EQ(WordBytes(page)[0], 0x62);
    EXPECT_EQ(WordBytes(page)[3], 0x74);
}

}  // namespace
