// Throughput of every spare-area code over whole 4320-byte pages (the
// part's 4096 + 224 bytes), each code applied sector by sector as the
// schemes apply it, and beside it the same page through the code's
// bit-serial reference from the tests. Run by hand in the Release
// configuration; not part of the test suite. After the usual benchmark
// lines it prints one table: MB/s (10^6 bytes) of each code and of its
// reference, and the speed-up.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "BchCodes.h"
#include "BchReference.h"
#include "BitAddressCodes.h"
#include "BitAddressReference.h"
#include "CellTable.h"
#include "Crc.h"
#include "CrcReference.h"
#include "Hamming.h"
#include "HammingReference.h"
#include "RsCodes.h"
#include "RsReference.h"

namespace {

constexpr std::size_t kPage = 4320;
using Bytes = std::vector<std::uint8_t>;

// Made once from a fixed seed, so all codes and runs see the same bytes. The 64 bytes past the
// page keep a short overrun of the last sector inside the buffer.
const Bytes& Page()
{
    static const Bytes page = [] {
        std::mt19937 gen(1);
        Bytes p(kPage + 64);
        for (auto& b : p) b = static_cast<std::uint8_t>(gen());
        return p;
    }();
    return page;
}

// Returns a fresh copy, as the references take whole vectors; where a reference calls it, the
// copying is part of the measured time.
Bytes Sector(std::size_t offset, std::size_t size)
{
    return Bytes(Page().begin() + static_cast<std::ptrdiff_t>(offset),
                 Page().begin() + static_cast<std::ptrdiff_t>(offset + size));
}

// Runs `sector(offset)` for every whole sector of `size` bytes in a page.
void PerPage(benchmark::State& state, std::size_t size, const std::function<void(std::size_t)>& sector)
{
    for (auto _ : state) {
        // Only sectors that fit entirely are run: 515 bytes give eight, ending at 4120, since a
        // ninth would end at 4635.
        for (std::size_t off = 0; off + size <= kPage; off += size) sector(off);
        // Makes the compiler treat the written code bytes as read, so that stores into the shared
        // buffers are not dropped.
        benchmark::ClobberMemory();
    }
    // An iteration counts as one page of 4320 bytes for any sector size. A code and its reference
    // share this base, so their ratio holds.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kPage));
}

// One row of the final table. The name is also the key under which the measured rate is found
// again, so it must be unique.
struct Code {
    const char* name;
    std::size_t sector;
    std::function<void(std::size_t)> fast;
    std::function<void(std::size_t)> reference;  // empty: no reference
};

// The lambdas use the function's statics directly and hold copies of page and keep, so they stay
// valid after the return. The CRC objects and generators are built here, outside the timed loops.
std::vector<Code> Codes()
{
    using namespace codetest;
    static const auto crc32 = *codes::Crc::Create(codes::kCrc32Ieee);
    static const auto crc16 = *codes::Crc::Create(codes::kCrc16Poly8005Init4F4E);
    static const bchref::Bits g8 = bchref::FromHex(bchref::kG13T8);
    static const bchref::Bits g4 = bchref::FromHex(bchref::kG13T4);
    static const rsref::Poly nfcGen = rsref::NfcGenerator();
    static const rsref::Poly rs10Gen = rsref::ProductOfRoots(rsref::kF10, 8);
    // bch_ecc and make_ecc_512 are handed this separate writable copy, so the page that the
    // references read stays unchanged.
    static Bytes scratch = Page();
    // Shared by the codes that write through a pointer and overwritten at every sector. calc_ecc
    // fills bytes 7 to 15, so it needs all sixteen.
    static unsigned char out[16];
    // Keeps a result alive so that the compiler cannot remove the call that computed it.
    auto keep = [](auto v) { benchmark::DoNotOptimize(v); };
    const std::uint8_t* page = Page().data();

    return {
        {"bch_ecc (GF(2^13) t = 8)", 512,
         [=](std::size_t o) { keep(bch_ecc(scratch.data() + o, 512, out, 13, 8)); },
         [=](std::size_t o) { keep(bchref::PackMsbFirst(bchref::Parity(bchref::MsbFirstBits(Sector(o, 512)), g8), 13)); }},
        {"BCH_4bits_m13 (t = 4)", 512, [=](std::size_t o) { keep(BCH_4bits_m13(page + o, out, 512, 8)); },
         [=](std::size_t o) { keep(bchref::PackMsbFirst(bchref::Parity(bchref::MsbFirstBits(Sector(o, 512)), g4), 7)); }},
        {"Ecc_13B_BCH (t = 8, 515 B)", 515, [=](std::size_t o) { keep(Ecc_13B_BCH(page + o, out, 515)); },
         [=](std::size_t o) { keep(bchref::PackLsbFirst(bchref::Parity(bchref::Ecc13BMessage(Sector(o, 515)), g8), 13)); }},
        {"calc_ecc (RS GF(2^9), 519 B)", 519, [=](std::size_t o) { keep(calc_ecc(page + o, out)); },
         [=](std::size_t o) {
             // The whole path is timed: complementing and cutting into symbols, the division, and
             // the packing.
             keep(rsref::NfcPack(rsref::Remainder(rsref::kF9, rsref::NfcSymbols(Sector(o, 519)), nfcGen)));
         }},
        {"Rs520CheckBytes (RS GF(2^10))", 512,
         [=](std::size_t o) {
             codes::Rs520CheckBytes(page + o, out);
             keep(out[0]);
         },
         [=](std::size_t o) {
             const Bytes d = Sector(o, 512);
             keep(rsref::Remainder(rsref::kF10, std::vector<std::uint32_t>(d.begin(), d.end()), rs10Gen));
         }},
        {"CRC-32", kPage, [=](std::size_t o) { keep(crc32.Compute({page + o, kPage})); },
         [=](std::size_t o) { keep(crcref::RefCrc(codes::kCrc32Ieee, Sector(o, kPage))); }},
        {"CRC-16 (0x8005, start 0x4F4E)", kPage, [=](std::size_t o) { keep(crc16.Compute({page + o, kPage})); },
         [=](std::size_t o) { keep(crcref::RefCrc(codes::kCrc16Poly8005Init4F4E, Sector(o, kPage))); }},
        {"Crc32PresetFirstWord", kPage, [=](std::size_t o) { keep(codes::Crc32PresetFirstWord({page + o, kPage})); },
         [=](std::size_t o) { keep(crcref::RefPresetFirstWord(Sector(o, kPage))); }},
        {"EccGen3", 512,
         [=](std::size_t o) {
             // The code is read from ecc_gen rather than from a return value, so one element of it
             // is kept.
             EccGen3(page + o, true);
             keep(ecc_gen[0]);
         },
         [=](std::size_t o) { keep(hammingref::RefEccGen3(Sector(o, 512), true)); }},
        {"make_ecc_512", 512,
         [=](std::size_t o) {
             make_ecc_512(scratch.data() + o);
             keep(ecc_gen[0]);
         },
         [=](std::size_t o) { keep(hammingref::RefMakeEcc512(Sector(o, 512))); }},
        {"make_ecc_512byte", 512, [=](std::size_t o) { keep(make_ecc_512byte(page + o)); },
         [=](std::size_t o) { keep(hammingref::RefMakeEcc512byte(Sector(o, 512))); }},
        {"SmartMediaEcc21", 256,
         [=](std::size_t o) {
             unsigned char a, b, c;
             SmartMediaEcc21(page + o, &a, &b, &c);
             keep(a + b + c);
         },
         [=](std::size_t o) { keep(hammingref::RefSmartMedia(Sector(o, 256))); }},
        {"BitAddressCode16", 256, [=](std::size_t o) { keep(codes::BitAddressCode16(page + o)); },
         [=](std::size_t o) { keep(bitaddressref::RefCode16(Sector(o, 256))); }},
        {"BitAddressCode32", 2048, [=](std::size_t o) { keep(codes::BitAddressCode32({page + o, 2048})); },
         [=](std::size_t o) { keep(bitaddressref::RefCode32(Sector(o, 2048))); }},
    };
}

void BM_CellTableMarkBad(benchmark::State& s)
{
    std::vector<std::uint8_t> table(codes::CellTableBytes(2048));
    for (auto _ : s) {
        // Cleared each time so that every pass marks a fresh table; the step of 3 makes 683 marks,
        // from 0 to 2046.
        codes::CellTableClear(table);
        for (std::uint32_t b = 0; b < 2048; b += 3) codes::CellTableMarkBad(table, b);
        benchmark::DoNotOptimize(table.data());
    }
    // Counted in table bytes, not pages, so the rate does not compare with those of the codes;
    // main leaves it out of the final table.
    s.SetBytesProcessed(static_cast<std::int64_t>(s.iterations()) * static_cast<std::int64_t>(table.size()));
}

// The usual console lines, and the rate of every run kept for the table.
class TableReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            // With repetitions the median replaces the single runs, because it is reported after
            // them and stored under the same name. The other aggregates are skipped.
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median") continue;
            const auto it = r.counters.find("bytes_per_second");
            // The function name is the registered name without run suffixes such as the repetition
            // count, which is what main looks up.
            if (it != r.counters.end()) rates[r.run_name.function_name] = it->second.value / 1e6;
        }
    }
    std::map<std::string, double> rates;
};

}  // namespace

int main(int argc, char** argv)
{
    // The registered lambdas hold references to these elements, so the vector must stay alive and
    // unchanged until the run is over.
    const std::vector<Code> codes = Codes();
    for (const Code& c : codes) {
        benchmark::RegisterBenchmark(c.name, [&c](benchmark::State& s) { PerPage(s, c.sector, c.fast); });
        if (c.reference)
            benchmark::RegisterBenchmark((std::string(c.name) + " [reference]").c_str(),
                                         [&c](benchmark::State& s) { PerPage(s, c.sector, c.reference); });
    }
    benchmark::RegisterBenchmark("CellTableMarkBad", BM_CellTableMarkBad);
    benchmark::Initialize(&argc, argv);
    // Initialize removes the flags it knows; whatever remains on the command line is an error and
    // nothing is run.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\n%-32s %10s %16s %12s\n", "code (whole 4320-byte page)", "MB/s", "reference MB/s", "x reference");
    for (const Code& c : codes) {
        const auto fast = reporter.rates.find(c.name);
        // A benchmark filter can leave a code unmeasured; its row is then omitted.
        if (fast == reporter.rates.end()) continue;
        const auto ref = reporter.rates.find(std::string(c.name) + " [reference]");
        // Dashes are printed when the code has no reference or the reference was not run; the test
        // for a positive rate also avoids dividing by zero.
        if (ref == reporter.rates.end() || ref->second <= 0)
            std::printf("%-32s %10.1f %16s %12s\n", c.name, fast->second, "-", "-");
        else
            std::printf("%-32s %10.1f %16.2f %12.0f\n", c.name, fast->second, ref->second, fast->second / ref->second);
    }
    return 0;
}
