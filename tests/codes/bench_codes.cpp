// Throughput of every spare-area encoder over whole 4320-byte pages (the
// part's 4096 + 224 bytes), each code applied sector by sector as the
// schemes apply it. Run by hand; not part of the test suite.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "Bch.h"
#include "BchCodes.h"
#include "BitAddressCodes.h"
#include "CellTable.h"
#include "Crc.h"
#include "Hamming.h"
#include "RsCodes.h"

namespace {

constexpr std::size_t kPage = 4320;

const std::vector<std::uint8_t>& Page()
{
    static const std::vector<std::uint8_t> page = [] {
        std::mt19937 gen(1);
        std::vector<std::uint8_t> p(kPage + 64);
        for (auto& b : p) b = static_cast<std::uint8_t>(gen());
        return p;
    }();
    return page;
}

// Runs `sector(offset)` for every whole sector of `size` bytes in a page.
template <typename F>
void PerPage(benchmark::State& state, std::size_t size, F sector)
{
    for (auto _ : state) {
        for (std::size_t off = 0; off + size <= kPage; off += size) sector(off);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kPage));
}

void BM_EccGen3(benchmark::State& s)
{
    PerPage(s, 512, [](std::size_t o) { EccGen3(Page().data() + o, true); benchmark::DoNotOptimize(ecc_gen); });
}
void BM_make_ecc_512(benchmark::State& s)
{
    std::vector<std::uint8_t> p = Page();
    PerPage(s, 512, [&](std::size_t o) { make_ecc_512(p.data() + o); benchmark::DoNotOptimize(ecc_gen); });
}
void BM_make_ecc_512byte(benchmark::State& s)
{
    PerPage(s, 512, [](std::size_t o) { benchmark::DoNotOptimize(make_ecc_512byte(Page().data() + o)); });
}
void BM_SmartMediaEcc21(benchmark::State& s)
{
    PerPage(s, 256, [](std::size_t o) {
        unsigned char a, b, c;
        SmartMediaEcc21(Page().data() + o, &a, &b, &c);
        benchmark::DoNotOptimize(a + b + c);
    });
}
void BM_BitAddressCode16(benchmark::State& s)
{
    PerPage(s, 256, [](std::size_t o) { benchmark::DoNotOptimize(codes::BitAddressCode16(Page().data() + o)); });
}
void BM_BitAddressCode32(benchmark::State& s)
{
    PerPage(s, 2048, [](std::size_t o) {
        benchmark::DoNotOptimize(codes::BitAddressCode32({Page().data() + o, 2048}));
    });
}
void BM_Crc32Ieee(benchmark::State& s)
{
    const auto crc = *codes::Crc::Create(codes::kCrc32Ieee);
    PerPage(s, kPage, [&](std::size_t o) { benchmark::DoNotOptimize(crc.Compute({Page().data() + o, kPage})); });
}
void BM_Crc16(benchmark::State& s)
{
    const auto crc = *codes::Crc::Create(codes::kCrc16Poly8005Init4F4E);
    PerPage(s, kPage, [&](std::size_t o) { benchmark::DoNotOptimize(crc.Compute({Page().data() + o, kPage})); });
}
void BM_Crc32PresetFirstWord(benchmark::State& s)
{
    PerPage(s, kPage, [](std::size_t o) {
        benchmark::DoNotOptimize(codes::Crc32PresetFirstWord({Page().data() + o, kPage}));
    });
}
void BM_bch_ecc(benchmark::State& s)
{
    std::vector<std::uint8_t> p = Page();
    unsigned char parity[13];
    PerPage(s, 512, [&](std::size_t o) { benchmark::DoNotOptimize(bch_ecc(p.data() + o, 512, parity, 13, 8)); });
}
void BM_BCH_4bits_m13(benchmark::State& s)
{
    unsigned char parity[8];
    PerPage(s, 512, [&](std::size_t o) { benchmark::DoNotOptimize(BCH_4bits_m13(Page().data() + o, parity, 512, 8)); });
}
void BM_Ecc_13B_BCH(benchmark::State& s)
{
    unsigned char parity[13];
    PerPage(s, 515, [&](std::size_t o) { benchmark::DoNotOptimize(Ecc_13B_BCH(Page().data() + o, parity, 515)); });
}
void BM_calc_ecc(benchmark::State& s)
{
    unsigned char out[16];
    PerPage(s, 519, [&](std::size_t o) { benchmark::DoNotOptimize(calc_ecc(Page().data() + o, out)); });
}
void BM_Rs520CheckBytes(benchmark::State& s)
{
    std::uint8_t out[10];
    PerPage(s, 512, [&](std::size_t o) {
        codes::Rs520CheckBytes(Page().data() + o, out);
        benchmark::DoNotOptimize(out);
    });
}
void BM_CellTableMarkBad(benchmark::State& s)
{
    std::vector<std::uint8_t> table(codes::CellTableBytes(2048));
    for (auto _ : s) {
        codes::CellTableClear(table);
        for (std::uint32_t b = 0; b < 2048; b += 3) codes::CellTableMarkBad(table, b);
        benchmark::DoNotOptimize(table.data());
    }
    s.SetBytesProcessed(static_cast<std::int64_t>(s.iterations()) * static_cast<std::int64_t>(table.size()));
}

}  // namespace

BENCHMARK(BM_EccGen3);
BENCHMARK(BM_make_ecc_512);
BENCHMARK(BM_make_ecc_512byte);
BENCHMARK(BM_SmartMediaEcc21);
BENCHMARK(BM_BitAddressCode16);
BENCHMARK(BM_BitAddressCode32);
BENCHMARK(BM_Crc32Ieee);
BENCHMARK(BM_Crc16);
BENCHMARK(BM_Crc32PresetFirstWord);
BENCHMARK(BM_bch_ecc);
BENCHMARK(BM_BCH_4bits_m13);
BENCHMARK(BM_Ecc_13B_BCH);
BENCHMARK(BM_calc_ecc);
BENCHMARK(BM_Rs520CheckBytes);
BENCHMARK(BM_CellTableMarkBad);

BENCHMARK_MAIN();
