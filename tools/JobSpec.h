// A programming job as the user describes it: the image, the settings by
// their display texts, the sockets and their devices, the board's FPGA and
// the operations in order.
#pragma once
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "DeviceDefs.h"

namespace nandjob {

struct PageRef {
    std::uint32_t block = 0;
    std::uint32_t page = 0;
};

struct BitFlip {
    std::uint32_t block = 0;
    std::uint32_t page = 0;
    std::uint32_t byte = 0;   // byte offset in the page, spare included
    unsigned bit = 0;         // 0..7
    bool stored = true;       // false: only the next read sees it
};

struct SocketSpec {
    int socket = 0;   // 1..4 as shown to users
    std::vector<std::uint32_t> badBlocks;
    std::vector<std::uint32_t> eraseFail;
    std::vector<PageRef> programFail;
    std::vector<BitFlip> bitFlips;
    std::optional<std::uint8_t> makerId;    // a device answering another maker ID
    std::optional<std::uint8_t> deviceId;   // a device answering another device ID
    bool absent = false;
    bool stuckBusy = false;
};

// A job setting by its display text: a number, or a text for the settings
// the module reads as text.
struct Setting {
    std::string name;
    unsigned long value = 0;
    std::optional<std::string> text;
};

struct JobSpec {
    std::string image;            // empty: a generated demo image
    bool imageMainOnly = false;   // the file holds main areas only; spare bytes are 0xFF
    std::uint32_t demoBlocks = 64;   // blocks of a generated image (and of a read without image)
    std::uint32_t windowBlocks = 0;  // blocks of one image window; 0: the whole image at once
    std::vector<Setting> settings;
    std::vector<SocketSpec> sockets;
    std::string fpga = "quickstride";
    int fpgaRevision = 3;
    std::vector<std::string> operations;
    std::string dumpDir;     // per-socket device contents go here
    std::string readBack;    // the read-back image goes here
    // A test part in every socket instead of the module's own (the engine
    // is built for its shape); none: the module's part.
    std::optional<sim::DeviceShape> device;
};

// A job file or option the user must correct; what() names the field.
class JobError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

extern const char* const kOperations[];   // erase, blankcheck, program, verify, read
extern const char* const kFpgaKinds[];
extern const char* const kDeviceShapes[];   // 2k, 512

// A test part's shape by its name (2k, 512); JobError for another name.
sim::DeviceShape DeviceShapeNamed(const std::string& name, const std::string& field);

// Reads a TOML job file; throws JobError naming the file and field. Relative
// file and folder names in it are taken from the job file's folder.
JobSpec LoadJobFile(const std::string& path);
// Sets a numeric or text setting, replacing one of the same name.
void PutSetting(JobSpec& job, Setting s);
// The built-in demo: a generated image, four sockets with a few factory bad
// blocks, the Skip scheme, erase, blank check, program, verify.
JobSpec DemoJob();
// Checks values that do not depend on the file format, after the
// command-line overrides.
void ValidateJob(const JobSpec& job, std::uint32_t deviceBlocks, std::uint32_t pagesPerBlock,
                 std::uint32_t pageBytes);

}  // namespace nandjob
