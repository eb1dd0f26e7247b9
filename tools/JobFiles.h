// The files of a job: the image read in (the host's one copy of it) and
// the device dumps and read-back written out, each opened before the job
// starts so that one that cannot be written is found before any device is
// touched.
#pragma once
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "DeviceDefs.h"
#include "JobSpec.h"
#include "NandDevice.h"

namespace nandjob {

struct Geometry {
    std::uint32_t blocks, pagesPerBlock, mainBytes, spareBytes;
    std::uint32_t PageBytes() const { return mainBytes + spareBytes; }
    std::uint64_t BlockBytes() const { return std::uint64_t{PageBytes()} * pagesPerBlock; }
};

Geometry GeometryOf(const sim::DeviceDef& d);

// The job's image as whole blocks of main + spare bytes (a generated one
// without an image file); JobError when it cannot be read, does not fit
// the device or is more than the host can hold.
std::vector<std::uint8_t> LoadImage(const JobSpec& job, const Geometry& g);

// A file the job will write, opened (emptied) now; JobError when it cannot
// be written.
std::ofstream OpenOutput(const std::string& what, const std::string& path);

// A device's contents: each page's main and spare bytes up to the last
// block holding data (a 16-bit word high byte first, as in the image).
void DumpDevice(sim::NandDevice& dev, std::ofstream& out, const std::string& path);

}  // namespace nandjob
