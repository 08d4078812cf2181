/*
 * Creates devices that all run on the CPU, whatever backend name they are given, and hands out
 * their extensions. Factories are collected by name in one process-wide registry; a device looks
 * there when an extension is first requested, then keeps the instance it built. The registry and
 * each device's instance map have separate mutexes.
 */
#include <orvane/compute/Device.h>
#include <orvane/compute/Extension.h>
#include <orvane/compute/Log.h>

#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <unistd.h>

namespace orvane::compute {

namespace {
struct ExtensionRegistry {
    std::mutex mutex;
    std::map<std::string, ExtensionFactory, std::less<>> factories;
};
// The function-local static is built on first call, so static initialisers in other source files
// can register before this file's own globals are set up.
ExtensionRegistry &registry() {
    static ExtensionRegistry r;
    return r;
}

// A value of /proc/meminfo in bytes, or 0 when it can't be read.
size_t meminfo(std::string_view key) {
    std::ifstream in{"/proc/meminfo"};
    std::string line;
    while (std::getline(in, line)) {
        // The colon check stops a key from matching a longer name that starts with it. A line
        // "MemTotal: 2048 kB" gives 2048 * 1024 = 2097152 bytes.
        if (line.compare(0, key.size(), key) == 0 && line.size() > key.size() && line[key.size()] == ':') {
            std::istringstream fields{line.substr(key.size() + 1)};
            size_t kib = 0;
            fields >> kib;
            return kib * 1024u;
        }
    }
    return 0;
}
} // namespace

// Registering a name again replaces its factory, but devices that already built that extension
// keep their instance.
void register_extension(std::string name, ExtensionFactory factory) {
    auto &r = registry();
    std::lock_guard lock{r.mutex};
    r.factories[std::move(name)] = std::move(factory);
}

struct Device::Impl {
    std::string backend;
    bool native = true;
    DeviceConfig config;
    std::mutex extension_mutex;
    std::map<std::string, std::unique_ptr<DeviceExtension>, std::less<>> extensions;
};

Device::Device(std::string backend_name, const DeviceConfig &config) : _impl{std::make_shared<Impl>()} {
    // Must run before backend_name is moved from on the next line.
    _impl->native = backend_name == "cpu" || backend_name == "fallback";
    _impl->backend = std::move(backend_name);
    _impl->config = config;
    if (!_impl->native)
        log(LogLevel::warning, "backend \"" + _impl->backend +
                                   "\" has no device in this build; running on the CPU device under that name");
}

const std::string &Device::backend_name() const noexcept { return _impl->backend; }
bool Device::has_native_backend() const noexcept { return _impl->native; }
int Device::device_index() const noexcept { return _impl->config.device_index; }
BinaryIO *Device::binary_io() const noexcept { return _impl ? _impl->config.binary_io : nullptr; }

// A zero from meminfo() selects the sysconf page count instead.
size_t Device::free_memory() const {
    const size_t available = meminfo("MemAvailable");
    return available ? available : static_cast<size_t>(sysconf(_SC_AVPHYS_PAGES)) * sysconf(_SC_PAGESIZE);
}
size_t Device::total_memory() const {
    const size_t total = meminfo("MemTotal");
    return total ? total : static_cast<size_t>(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGESIZE);
}

// The device keeps ownership of the returned pointer. An unknown name gives null and is not
// cached, so a later registration is still found.
DeviceExtension *Device::extension(std::string_view name) const {
    std::lock_guard lock{_impl->extension_mutex};
    if (auto it = _impl->extensions.find(name); it != _impl->extensions.end()) return it->second.get();
    // The factory is copied out so that the registry lock is released before it runs. The
    // extension mutex stays held, so a factory must not call extension() on the same device.
    ExtensionFactory factory;
    {
        auto &r = registry();
        std::lock_guard rlock{r.mutex};
        if (auto it = r.factories.find(name); it != r.factories.end()) factory = it->second;
    }
    if (!factory) return nullptr;
    auto ext = factory(*this);
    auto *raw = ext.get();
    _impl->extensions.emplace(std::string{name}, std::move(ext));
    return raw;
}

Context::Context(std::filesystem::path working_path) : _runtime_directory{std::move(working_path)} {}

Device Context::create_device(std::string_view backend, const DeviceConfig &config) const {
    return Device{std::string{backend}, config};
}

} // namespace orvane::compute
