#include "JobSpec.h"

#include <toml++/toml.h>

#include <filesystem>
#include <sstream>

namespace nandjob {

const char* const kOperations[] = {"erase", "blankcheck", "program", "verify", "read", nullptr};
const char* const kFpgaKinds[] = {"standard", "x16", "accelerated", "quickstride", nullptr};
const char* const kDeviceShapes[] = {"2k", "512", nullptr};

sim::DeviceShape DeviceShapeNamed(const std::string& name, const std::string& field)
{
    if (name == "2k") return sim::LargePage2KShape();
    if (name == "512") return sim::SmallPage512Shape();
    std::string list;
    for (const char* const* k = kDeviceShapes; *k; ++k) list += (list.empty() ? "" : ", ") + std::string(*k);
    throw JobError(field + ": \"" + name + "\" is not one of " + list);
}

namespace {

bool OneOf(const std::string& s, const char* const* list)
{
    for (; *list; ++list)
        if (s == *list) return true;
    return false;
}

std::string ListOf(const char* const* list)
{
    std::string r;
    for (; *list; ++list) r += (r.empty() ? "" : ", ") + std::string(*list);
    return r;
}

class Reader {
public:
    explicit Reader(std::string file) : m_file(std::move(file)) {}

    [[noreturn]] void Fail(const std::string& field, const std::string& what) const
    {
        throw JobError(m_file + ": " + field + ": " + what);
    }

    void OnlyKeys(const toml::table& t, const std::string& where, std::initializer_list<const char*> allowed) const
    {
        for (auto& [k, v] : t) {
            std::string key(k.str());
            bool known = false;
            for (const char* a : allowed) known = known || key == a;
            if (!known) Fail(where.empty() ? key : where + "." + key, "unknown key");
        }
    }

    std::int64_t Int(const toml::node& n, const std::string& field, std::int64_t lo, std::int64_t hi) const
    {
        auto v = n.value<std::int64_t>();
        if (!n.is_integer() || !v) Fail(field, "must be an integer");
        if (*v < lo || *v > hi)
            Fail(field, "value " + std::to_string(*v) + " out of range " + std::to_string(lo) + ".." + std::to_string(hi));
        return *v;
    }

    bool Bool(const toml::node& n, const std::string& field) const
    {
        if (!n.is_boolean()) Fail(field, "must be true or false");
        return *n.value<bool>();
    }

    std::string Str(const toml::node& n, const std::string& field) const
    {
        if (!n.is_string()) Fail(field, "must be a string");
        return *n.value<std::string>();
    }

    const toml::array& Arr(const toml::node& n, const std::string& field) const
    {
        if (!n.is_array()) Fail(field, "must be an array");
        return *n.as_array();
    }

    const toml::table& Tab(const toml::node& n, const std::string& field) const
    {
        if (!n.is_table()) Fail(field, "must be a table");
        return *n.as_table();
    }

    std::vector<std::uint32_t> Blocks(const toml::node& n, const std::string& field) const
    {
        std::vector<std::uint32_t> r;
        std::size_t i = 0;
        for (auto& e : Arr(n, field))
            r.push_back(static_cast<std::uint32_t>(Int(e, field + "[" + std::to_string(i++) + "]", 0, 0xFFFFFF)));
        return r;
    }

    SocketSpec Socket(const toml::table& t, const std::string& where) const
    {
        OnlyKeys(t, where, {"socket", "bad_blocks", "erase_fail", "program_fail", "bit_flips", "maker_id", "device_id",
                            "absent", "stuck_busy"});
        SocketSpec s;
        if (!t.contains("socket")) Fail(where + ".socket", "missing (1 to 4)");
        s.socket = static_cast<int>(Int(*t.get("socket"), where + ".socket", 1, 4));
        if (auto* n = t.get("bad_blocks")) s.badBlocks = Blocks(*n, where + ".bad_blocks");
        if (auto* n = t.get("erase_fail")) s.eraseFail = Blocks(*n, where + ".erase_fail");
        if (auto* n = t.get("program_fail")) {
            std::size_t i = 0;
            for (auto& e : Arr(*n, where + ".program_fail")) {
                std::string f = where + ".program_fail[" + std::to_string(i++) + "]";
                const toml::table& pt = Tab(e, f);
                OnlyKeys(pt, f, {"block", "page"});
                PageRef p;
                if (!pt.contains("block") || !pt.contains("page")) Fail(f, "needs block and page");
                p.block = static_cast<std::uint32_t>(Int(*pt.get("block"), f + ".block", 0, 0xFFFFFF));
                p.page = static_cast<std::uint32_t>(Int(*pt.get("page"), f + ".page", 0, 0xFFFF));
                s.programFail.push_back(p);
            }
        }
        if (auto* n = t.get("bit_flips")) {
            std::size_t i = 0;
            for (auto& e : Arr(*n, where + ".bit_flips")) {
                std::string f = where + ".bit_flips[" + std::to_string(i++) + "]";
                const toml::table& bt = Tab(e, f);
                OnlyKeys(bt, f, {"block", "page", "byte", "bit", "stored"});
                BitFlip b;
                if (!bt.contains("block") || !bt.contains("page") || !bt.contains("byte"))
                    Fail(f, "needs block, page and byte");
                b.block = static_cast<std::uint32_t>(Int(*bt.get("block"), f + ".block", 0, 0xFFFFFF));
                b.page = static_cast<std::uint32_t>(Int(*bt.get("page"), f + ".page", 0, 0xFFFF));
                b.byte = static_cast<std::uint32_t>(Int(*bt.get("byte"), f + ".byte", 0, 0xFFFFF));
                if (auto* x = bt.get("bit")) b.bit = static_cast<unsigned>(Int(*x, f + ".bit", 0, 7));
                if (auto* x = bt.get("stored")) b.stored = Bool(*x, f + ".stored");
                s.bitFlips.push_back(b);
            }
        }
        if (auto* n = t.get("maker_id")) s.makerId = static_cast<std::uint8_t>(Int(*n, where + ".maker_id", 0, 0xFF));
        if (auto* n = t.get("device_id")) s.deviceId = static_cast<std::uint8_t>(Int(*n, where + ".device_id", 0, 0xFF));
        if (auto* n = t.get("absent")) s.absent = Bool(*n, where + ".absent");
        if (auto* n = t.get("stuck_busy")) s.stuckBusy = Bool(*n, where + ".stuck_busy");
        return s;
    }

    // A test part: a shape by name, then any of its values changed.
    sim::DeviceShape Device(const toml::table& t) const
    {
        OnlyKeys(t, "device", {"shape", "blocks", "pages", "main_bytes", "spare_bytes", "bus_width", "max_bad_blocks",
                               "id"});
        if (!t.contains("shape")) Fail("device.shape", "missing (one of 2k, 512)");
        sim::DeviceShape d = DeviceShapeNamed(Str(*t.get("shape"), "device.shape"), m_file + ": device.shape");
        if (auto* n = t.get("blocks")) d.blocks = static_cast<std::uint32_t>(Int(*n, "device.blocks", 2, 0x10000));
        if (auto* n = t.get("pages")) d.pagesPerBlock = static_cast<std::uint32_t>(Int(*n, "device.pages", 1, 256));
        if (auto* n = t.get("main_bytes")) d.mainBytes = static_cast<std::uint32_t>(Int(*n, "device.main_bytes", 1, 8192));
        if (auto* n = t.get("spare_bytes")) d.spareBytes = static_cast<std::uint32_t>(Int(*n, "device.spare_bytes", 1, 1024));
        if (auto* n = t.get("bus_width")) d.busWidth = static_cast<unsigned>(Int(*n, "device.bus_width", 8, 16));
        if (auto* n = t.get("max_bad_blocks"))
            d.maxBadBlocks = static_cast<std::uint32_t>(Int(*n, "device.max_bad_blocks", 0, 0xFFFF));
        else if (t.contains("blocks"))
            d.maxBadBlocks = sim::DefaultMaxBadBlocks(d.blocks);
        if (auto* n = t.get("id")) {
            const toml::array& a = Arr(*n, "device.id");
            if (a.size() != 2) Fail("device.id", "must be [maker, device]");
            d.makerId = static_cast<std::uint8_t>(Int(*a.get(0), "device.id[0]", 0, 0xFF));
            d.deviceId = static_cast<std::uint8_t>(Int(*a.get(1), "device.id[1]", 0, 0xFF));
        }
        const std::string problem = sim::ShapeProblem(d);
        if (!problem.empty()) Fail("device", problem);
        return d;
    }

private:
    std::string m_file;
};

}  // namespace

JobSpec LoadJobFile(const std::string& path)
{
    toml::table root;
    try {
        root = toml::parse_file(path);
    } catch (const toml::parse_error& e) {
        std::ostringstream os;
        os << path << ":" << e.source().begin.line << ":" << e.source().begin.column << ": " << e.description();
        throw JobError(os.str());
    }
    Reader r(path);
    r.OnlyKeys(root, "", {"image", "image_main_only", "demo_blocks", "window_blocks", "settings", "sockets", "socket",
                          "fpga", "fpga_revision", "operations", "dump_dir", "read_back", "device"});
    // A job file travels with its image: relative names start at its folder.
    const std::filesystem::path base = std::filesystem::path(path).parent_path();
    auto beside = [&](const std::string& name) {
        const std::filesystem::path p(name);
        return p.is_absolute() || base.empty() ? name : (base / p).string();
    };
    JobSpec job;
    if (auto* n = root.get("image")) job.image = beside(r.Str(*n, "image"));
    if (auto* n = root.get("image_main_only")) job.imageMainOnly = r.Bool(*n, "image_main_only");
    if (auto* n = root.get("demo_blocks")) job.demoBlocks = static_cast<std::uint32_t>(r.Int(*n, "demo_blocks", 1, 2048));
    if (auto* n = root.get("window_blocks"))
        job.windowBlocks = static_cast<std::uint32_t>(r.Int(*n, "window_blocks", 0, 2048));
    if (auto* n = root.get("settings")) {
        for (auto& [k, v] : r.Tab(*n, "settings")) {
            const std::string name(k.str());
            const std::string field = "settings.\"" + name + "\"";
            Setting s{name, 0, std::nullopt};
            if (v.is_string())
                s.text = *v.value<std::string>();
            else if (v.is_integer())
                s.value = static_cast<unsigned long>(r.Int(v, field, 0, 0xFFFFFFFFll));
            else
                r.Fail(field, "must be an integer or a text");
            job.settings.push_back(std::move(s));
        }
    }
    // "sockets" lists the sockets in use; [[socket]] tables describe their
    // devices. Without the list, the described sockets are the ones in use.
    std::vector<int> inUse;
    if (auto* n = root.get("sockets")) {
        std::size_t i = 0;
        for (auto& e : r.Arr(*n, "sockets")) {
            const std::string f = "sockets[" + std::to_string(i++) + "]";
            const int s = static_cast<int>(r.Int(e, f, 1, 4));
            for (int have : inUse)
                if (have == s) r.Fail(f, "socket " + std::to_string(s) + " listed twice");
            inUse.push_back(s);
        }
    }
    std::vector<SocketSpec> described;
    if (auto* n = root.get("socket")) {
        std::size_t i = 0;
        for (auto& e : r.Arr(*n, "socket")) {
            const std::string where = "socket[" + std::to_string(i++) + "]";
            SocketSpec s = r.Socket(r.Tab(e, where), where);
            for (auto& have : described)
                if (have.socket == s.socket) r.Fail(where, "socket " + std::to_string(s.socket) + " described twice");
            if (root.contains("sockets")) {
                bool listed = false;
                for (int u : inUse) listed = listed || u == s.socket;
                if (!listed) r.Fail(where, "socket " + std::to_string(s.socket) + " is not in \"sockets\"");
            }
            described.push_back(std::move(s));
        }
    }
    if (root.contains("sockets")) {
        for (int u : inUse) {
            SocketSpec sp;
            sp.socket = u;
            for (auto& d : described)
                if (d.socket == u) sp = d;
            job.sockets.push_back(sp);
        }
    } else {
        job.sockets = described;
    }
    if (auto* n = root.get("fpga")) {
        job.fpga = r.Str(*n, "fpga");
        if (!OneOf(job.fpga, kFpgaKinds)) r.Fail("fpga", "\"" + job.fpga + "\" is not one of " + ListOf(kFpgaKinds));
    }
    if (auto* n = root.get("fpga_revision")) job.fpgaRevision = static_cast<int>(r.Int(*n, "fpga_revision", 0, 15));
    if (auto* n = root.get("operations")) {
        std::size_t i = 0;
        for (auto& e : r.Arr(*n, "operations")) {
            std::string f = "operations[" + std::to_string(i++) + "]";
            std::string op = r.Str(e, f);
            if (!OneOf(op, kOperations)) r.Fail(f, "\"" + op + "\" is not one of " + ListOf(kOperations));
            job.operations.push_back(op);
        }
    }
    // A job file that names no sockets or operations runs the usual job on
    // all four sockets.
    if (!root.contains("sockets") && !root.contains("socket"))
        for (int s = 1; s <= 4; ++s) {
            SocketSpec sp;
            sp.socket = s;
            job.sockets.push_back(sp);
        }
    if (!root.contains("operations")) job.operations = {"erase", "blankcheck", "program", "verify"};
    if (auto* n = root.get("device")) job.device = r.Device(r.Tab(*n, "device"));
    if (auto* n = root.get("dump_dir")) job.dumpDir = beside(r.Str(*n, "dump_dir"));
    if (auto* n = root.get("read_back")) job.readBack = beside(r.Str(*n, "read_back"));
    return job;
}

void PutSetting(JobSpec& job, Setting s)
{
    for (auto& have : job.settings)
        if (have.name == s.name) {
            have = std::move(s);
            return;
        }
    job.settings.push_back(std::move(s));
}

JobSpec DemoJob()
{
    JobSpec job;
    job.settings = {{"Bad block handling type", 0x1, std::nullopt}};
    const std::vector<std::vector<std::uint32_t>> bad = {{3}, {5, 17}, {}, {2, 40, 41}};
    for (int s = 1; s <= 4; ++s) {
        SocketSpec sp;
        sp.socket = s;
        sp.badBlocks = bad[static_cast<std::size_t>(s - 1)];
        job.sockets.push_back(sp);
    }
    job.operations = {"erase", "blankcheck", "program", "verify"};
    return job;
}

void ValidateJob(const JobSpec& job, std::uint32_t deviceBlocks, std::uint32_t pagesPerBlock, std::uint32_t pageBytes)
{
    if (job.sockets.empty()) throw JobError("sockets: no socket in the job");
    if (job.operations.empty()) throw JobError("operations: no operation in the job");
    bool reads = false;
    for (auto& op : job.operations) reads = reads || op == "read";
    if (!job.readBack.empty() && !reads)
        throw JobError("read_back: " + job.readBack + " would stay empty: the job has no \"read\" operation");
    for (std::size_t i = 0; i < job.sockets.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (job.sockets[i].socket == job.sockets[j].socket)
                throw JobError("sockets: socket " + std::to_string(job.sockets[i].socket) + " given twice");
    for (auto& s : job.sockets) {
        const std::string where = "socket " + std::to_string(s.socket);
        for (auto b : s.badBlocks)
            if (b >= deviceBlocks) throw JobError(where + ": bad block " + std::to_string(b) + " past the device's " + std::to_string(deviceBlocks) + " blocks");
        for (auto b : s.eraseFail)
            if (b >= deviceBlocks) throw JobError(where + ": erase_fail block " + std::to_string(b) + " past the device");
        for (auto& p : s.programFail)
            if (p.block >= deviceBlocks || p.page >= pagesPerBlock)
                throw JobError(where + ": program_fail block " + std::to_string(p.block) + " page " + std::to_string(p.page) + " past the device");
        for (auto& f : s.bitFlips)
            if (f.block >= deviceBlocks || f.page >= pagesPerBlock || f.byte >= pageBytes)
                throw JobError(where + ": bit flip at block " + std::to_string(f.block) + " page " + std::to_string(f.page) + " byte " + std::to_string(f.byte) + " past the device");
    }
}

}  // namespace nandjob
