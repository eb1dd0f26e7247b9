// Engine jobs of the 'NR' schemes on simulated devices of 2048 + 64-byte
// pages: the engine's geometry to match, factory bad blocks per socket and
// a random image handed to the host.
#pragma once
#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "EngineFixture.h"
#include "MonahansTestUtil.h"

namespace montest {

class Monahans2kJob : public enginetest::EngineTest {
protected:
    static constexpr std::uint32_t kPageBytes = 2048 + 64;

    // Devices of `blocks` blocks of `pages` pages; the engine's image block
    // count (what the scheme gets as image blocks) is imageBlocks, the image
    // handed to the host holds imageBytesBlocks blocks.
    void Devices2k(const std::array<std::vector<std::uint32_t>, 4>& bad, std::uint32_t blocks, std::uint32_t pages,
                   std::uint32_t imageBlocks, std::uint32_t imageBytesBlocks, unsigned seed)
    {
        m_pages = pages;
        nand.dwBlocks = blocks;
        nand.dwImgBlocks = imageBlocks;
        nand.dwPagesPerBlk = pages;
        nand.dwMaxBadBlocks = 4;
        nand.dwMainWords = 2048;
        nand.dwSpareWords = 64;
        parms.dwNumSectors = blocks;
        sim::NandGeometry g = sim::NandGeometry::Part4G();
        g.blocks = blocks;
        g.pagesPerBlock = pages;
        g.mainBytes = 2048;
        g.spareBytes = 64;
        for (int lane = 0; lane < 4; ++lane) {
            board.InsertDevice(lane, g);
            for (std::uint32_t b : bad[static_cast<std::size_t>(lane)]) Dev(lane).MarkFactoryBad(b);
        }
        std::mt19937 rng(seed);
        m_image.assign(static_cast<std::size_t>(imageBytesBlocks) * pages * kPageBytes, 0);
        for (auto& b : m_image) b = static_cast<std::uint8_t>(rng());
        // The factory-mark byte of every page reads "good".
        for (std::size_t at = 2048; at < m_image.size(); at += kPageBytes) m_image[at] = 0xFF;
        host.SetImage(m_image, kPageBytes, pages);
    }

    Bytes ImagePage(std::uint32_t block, std::uint32_t page) const
    {
        const auto at = m_image.begin() + static_cast<std::ptrdiff_t>((block * m_pages + page) * kPageBytes);
        return Bytes(at, at + kPageBytes);
    }

    Bytes DevicePage(int lane, std::uint32_t block, std::uint32_t page)
    {
        Bytes out;
        for (std::uint16_t w : Dev(lane).Page(Row(block, page))) out.push_back(static_cast<std::uint8_t>(w));
        return out;
    }

    std::vector<std::uint8_t> m_image;
    std::uint32_t m_pages = 0;
};

}  // namespace montest
