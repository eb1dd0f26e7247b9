#include "JobFiles.h"

#include <filesystem>
#include <random>
#include <stdexcept>

namespace nandjob {

namespace {

// Memory the system can still give without swapping (Linux tells it as
// MemAvailable); 0 when it does not tell.
std::uint64_t AvailableBytes()
{
    std::ifstream in("/proc/meminfo");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("MemAvailable:", 0) == 0) return std::stoull(line.substr(13)) * 1024;
    return 0;
}

// The image's bytes in one buffer; a host that cannot hold them refuses
// the job before any device is touched.
std::vector<std::uint8_t> ImageBuffer(const JobSpec& job, std::uint64_t bytes)
{
    const std::string what = "image " + (job.image.empty() ? std::string("(generated)") : job.image) + ": " +
                             std::to_string(bytes) + " bytes are more than the host can hold";
    const std::uint64_t available = AvailableBytes();
    if (available && bytes > available)
        throw JobError(what + " (" + std::to_string(available) + " bytes of memory available)");
    try {
        if (bytes > std::vector<std::uint8_t>().max_size()) throw std::length_error("image");
        return std::vector<std::uint8_t>(static_cast<std::size_t>(bytes), 0xFF);
    } catch (const std::exception&) {
        throw JobError(what);
    }
}

}  // namespace

Geometry GeometryOf(const sim::DeviceDef& d)
{
    return {d.geometry.blocks, d.geometry.pagesPerBlock, d.geometry.mainBytes, d.geometry.spareBytes};
}

std::vector<std::uint8_t> LoadImage(const JobSpec& job, const Geometry& g)
{
    std::vector<std::uint8_t> img;
    if (job.image.empty()) {
        // Generated demo image: random main areas, erased spare areas (no
        // bad-block marks in the data).
        std::mt19937 rng(4242);
        img = ImageBuffer(job, job.demoBlocks * g.BlockBytes());
        for (std::uint64_t page = 0; page < std::uint64_t{job.demoBlocks} * g.pagesPerBlock; ++page)
            for (std::uint32_t i = 0; i < g.mainBytes; ++i)
                img[page * g.PageBytes() + i] = static_cast<std::uint8_t>(rng());
        return img;
    }
    std::error_code ec;
    if (std::filesystem::is_directory(job.image, ec)) throw JobError("image " + job.image + ": is a folder, not a file");
    std::ifstream in(job.image, std::ios::binary | std::ios::ate);
    if (!in) throw JobError("image " + job.image + ": cannot be read");
    const std::streamoff size = in.tellg();
    in.seekg(0);
    const std::uint32_t unit = job.imageMainOnly ? g.mainBytes : g.PageBytes();
    if (size <= 0) throw JobError("image " + job.image + ": is empty");
    const auto bytes = static_cast<std::uint64_t>(size);
    if (bytes % unit)
        throw JobError("image " + job.image + ": " + std::to_string(bytes) + " bytes is not a whole number of " +
                       std::to_string(unit) + "-byte pages" + (job.imageMainOnly ? " (main areas only)" : " (main + spare)"));
    const std::uint64_t pages = bytes / unit;
    const std::uint64_t blocks = (pages + g.pagesPerBlock - 1) / g.pagesPerBlock;
    if (blocks > g.blocks)
        throw JobError("image " + job.image + ": " + std::to_string(blocks) + " blocks do not fit the device's " +
                       std::to_string(g.blocks));
    // Whole blocks; a last partial block is filled up with erased pages.
    img = ImageBuffer(job, blocks * g.BlockBytes());
    if (!job.imageMainOnly) {
        in.read(reinterpret_cast<char*>(img.data()), size);
    } else {
        for (std::uint64_t p = 0; p < pages && in; ++p)
            in.read(reinterpret_cast<char*>(img.data() + p * g.PageBytes()), unit);
    }
    if (!in) throw JobError("image " + job.image + ": read failed");
    return img;
}

// Opens a file the job will write, so that one that cannot be written is
// found before any device is touched.
std::ofstream OpenOutput(const std::string& what, const std::string& path)
{
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) throw JobError(what + " " + path + ": is a folder, not a file");
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw JobError(what + " " + path + ": cannot be written");
    return out;
}

void DumpDevice(sim::NandDevice& dev, std::ofstream& out, const std::string& path)
{
    const auto& g = dev.Geometry();
    const std::uint32_t rows = g.Rows();
    std::uint32_t last = 0;
    for (std::uint32_t r = 0; r < rows; ++r)
        if (!dev.PageErased(r)) last = r + 1;
    // Whole blocks up to the last one holding data.
    const std::uint32_t end = (last + g.pagesPerBlock - 1) / g.pagesPerBlock * g.pagesPerBlock;
    std::vector<char> page;
    for (std::uint32_t r = 0; r < end; ++r) {
        page.clear();
        // A 16-bit word goes high byte first, the order the image and the
        // read-back hold it in (the controller's bus order).
        for (std::uint16_t w : dev.Page(r)) {
            if (g.busWidth == 16) page.push_back(static_cast<char>(w >> 8));
            page.push_back(static_cast<char>(w & 0xFF));
        }
        out.write(page.data(), static_cast<std::streamsize>(page.size()));
    }
    out.flush();
    if (!out) throw JobError("dump " + path + ": writing failed");
}

}  // namespace nandjob
