#include "Internal/Configuration.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <mutex>
#include <utility>

using json = nlohmann::json;

namespace orvane {

struct Configuration::Impl {
    mutable std::mutex mutex;                      // guards everything below
    json document;                                 // null until the first write
    std::map<std::string, Configuration> nested;   // sorted, so the hash order is fixed
    std::map<std::string, std::string> origins;    // key -> where its value came from
    // The FNV-1a hash of the document's compact text, valid until the next write.
    mutable uint32_t documentHash = 0;
    mutable bool documentHashValid = false;

    Impl() = default;
    explicit Impl(const std::string &text) : document(json::parse(text, nullptr, true, false)) {}
    // Copies under the source's lock; the copy computes its own hash.
    Impl(const Impl &other) {
        std::lock_guard lock{other.mutex};
        document = other.document;
        nested = other.nested;
        origins = other.origins;
    }
    // Takes over the contents of a private copy (which nobody else sees).
    void Replace(Impl &&copy) {
        document = std::move(copy.document);
        nested = std::move(copy.nested);
        origins = std::move(copy.origins);
        documentHashValid = false;
    }
    // After a write of `key`: the value's origin is no longer known.
    void Written(const std::string &key) {
        origins.erase(key);
        documentHashValid = false;
    }
    // A setter's store. operator[] turns a null document into an object and
    // raises type error 305 on any other kind, before anything is stored.
    template <typename Value>
    void Store(const std::string &key, Value &&value) {
        std::lock_guard lock{mutex};
        document[key] = std::forward<Value>(value);
        Written(key);
    }
};

namespace {

// The text form: non-ASCII bytes as they are, invalid UTF-8 an error (type
// error 316).
std::string Dump(const json &value, int indent) {
    return value.dump(indent, ' ', false, json::error_handler_t::strict);
}

const json *Member(const json &document, const std::string &key) {
    if (!document.is_object()) return nullptr;
    const auto it = document.find(key);
    return it == document.end() ? nullptr : &*it;
}

// Truncation toward zero with the out-of-range cases pinned: saturate, NaN to 0.
template <typename Int>
Int Truncate(double value) {
    if (std::isnan(value)) return 0;
    if (value <= static_cast<double>(std::numeric_limits<Int>::min())) return std::numeric_limits<Int>::min();
    if (value >= static_cast<double>(std::numeric_limits<Int>::max())) return std::numeric_limits<Int>::max();
    return static_cast<Int>(value);
}

// Low 32 bits of a number member; the library's own conversion raises the type
// error for every other kind.
uint32_t Low32Bits(const json &member) {
    switch (member.type()) {
    case json::value_t::boolean: return member.get<bool>() ? 1u : 0u;
    case json::value_t::number_integer: return static_cast<uint32_t>(member.get<int64_t>());
    case json::value_t::number_unsigned: return static_cast<uint32_t>(member.get<uint64_t>());
    default: return member.get<uint32_t>(); // throws type error 302 "type must be number, ..."
    }
}

} // namespace

Configuration::Configuration() : impl(std::make_unique<Impl>()) {}
Configuration::Configuration(const std::string &jsonText) : impl(std::make_unique<Impl>(jsonText)) {}
Configuration::Configuration(const Configuration &other) : impl(std::make_unique<Impl>(*other.impl)) {}
Configuration::~Configuration() = default;

Configuration &Configuration::operator=(const Configuration &other) {
    if (this != &other) {
        // Copy first: `other` may live inside this object's nested map, and
        // the two locks are never held together.
        Impl copy(*other.impl);
        std::lock_guard lock{impl->mutex};
        impl->Replace(std::move(copy));
    }
    return *this;
}

bool Configuration::getBool(const std::string &key, bool defaultValue) const {
    std::lock_guard lock{impl->mutex};
    const json *member = Member(impl->document, key);
    return member ? member->get<bool>() : defaultValue;
}

int Configuration::getInt(const std::string &key, int defaultValue) const {
    std::lock_guard lock{impl->mutex};
    const json *member = Member(impl->document, key);
    if (!member) return defaultValue;
    if (member->is_number_float()) return Truncate<int32_t>(member->get<double>());
    return static_cast<int32_t>(Low32Bits(*member));
}

unsigned int Configuration::getUInt(const std::string &key, unsigned int defaultValue) const {
    std::lock_guard lock{impl->mutex};
    const json *member = Member(impl->document, key);
    if (!member) return defaultValue;
    // A float goes through a signed 64-bit integer, so -1.5 reads 4294967295.
    if (member->is_number_float()) return static_cast<uint32_t>(Truncate<int64_t>(member->get<double>()));
    return Low32Bits(*member);
}

float Configuration::getFloat(const std::string &key, float defaultValue) const {
    std::lock_guard lock{impl->mutex};
    const json *member = Member(impl->document, key);
    if (!member) return defaultValue;
    switch (member->type()) {
    case json::value_t::boolean: return member->get<bool>() ? 1.0f : 0.0f;
    case json::value_t::number_integer: return static_cast<float>(member->get<int64_t>());
    case json::value_t::number_unsigned: return static_cast<float>(member->get<uint64_t>());
    case json::value_t::number_float: return static_cast<float>(member->get<double>());
    default: return member->get<float>(); // throws type error 302
    }
}

std::string Configuration::getString(const std::string &key, std::string defaultValue) const {
    std::lock_guard lock{impl->mutex};
    const json *member = Member(impl->document, key);
    return member ? member->get<std::string>() : std::move(defaultValue);
}

std::vector<std::string> Configuration::getArray(const std::string &key, std::vector<std::string> defaultValue) const {
    std::lock_guard lock{impl->mutex};
    const json *member = Member(impl->document, key);
    return member ? member->get<std::vector<std::string>>() : std::move(defaultValue);
}

std::map<std::string, std::string> Configuration::getObject(const std::string &key,
                                                            std::map<std::string, std::string> defaultValue) const {
    std::lock_guard lock{impl->mutex};
    const json *member = Member(impl->document, key);
    return member ? member->get<std::map<std::string, std::string>>() : std::move(defaultValue);
}

Configuration &Configuration::getNestedConfig(const std::string &name) const {
    std::lock_guard lock{impl->mutex};
    return impl->nested[name];
}

void Configuration::setBool(const std::string &key, bool value) { impl->Store(key, value); }

void Configuration::setFloat(const std::string &key, float value) { impl->Store(key, static_cast<double>(value)); }

void Configuration::setUInt(const std::string &key, unsigned int value) {
    impl->Store(key, static_cast<uint64_t>(value));
}

void Configuration::setInt(const std::string &key, int value) { impl->Store(key, static_cast<int64_t>(value)); }

void Configuration::setString(const std::string &key, const std::string &value) { impl->Store(key, value); }

void Configuration::setArray(const std::string &key, const std::vector<std::string> &values) {
    impl->Store(key, json(values));
}

void Configuration::setObject(const std::string &key, const std::map<std::string, std::string> &values) {
    impl->Store(key, json(values));
}

void Configuration::setNestedConfig(const std::string &name, const Configuration &config) {
    // Copy before locking: `config` may be the nested configuration being
    // replaced, or this object.
    Configuration copy(config);
    // The document receives its own copy, taken through the text form.
    json value = json::parse(copy.serialize(), nullptr, true, false);
    std::lock_guard lock{impl->mutex};
    // A document of another kind raises type error 305 here, before the
    // nested map changes.
    json &member = impl->document[name];
    impl->nested.erase(name);
    impl->nested.emplace(name, copy);
    member = std::move(value);
    impl->Written(name);
}

std::string Configuration::serialize() const {
    std::lock_guard lock{impl->mutex};
    return Dump(impl->document, 4);
}

unsigned int Configuration::hash() const {
    std::lock_guard lock{impl->mutex};
    if (impl->document.is_null() && impl->nested.empty()) return 0u;
    if (!impl->documentHashValid) {
        // Never throws: a hash must be available whatever a host stored.
        const std::string text = impl->document.dump(-1, ' ', false, json::error_handler_t::replace);
        impl->documentHash = fnv1a64Low32(text.data(), text.size());
        impl->documentHashValid = true;
    }
    uint32_t combined = impl->documentHash;
    // Each nested configuration takes its own lock (parent before child).
    for (const auto &[name, nested] : impl->nested) combined = hashCombine(combined, nested.hash());
    return combined;
}

std::string Configuration::originOf(const std::string &key) const {
    std::lock_guard lock{impl->mutex};
    const auto it = impl->origins.find(key);
    return it == impl->origins.end() ? std::string{} : it->second;
}

void Configuration::setOrigin(const std::string &key, const std::string &origin) {
    std::lock_guard lock{impl->mutex};
    impl->origins[key] = origin;
}

std::string Configuration::valueText(const std::string &key) const {
    std::lock_guard lock{impl->mutex};
    const json *member = Member(impl->document, key);
    return member ? member->dump(-1, ' ', false, json::error_handler_t::replace) : std::string{};
}

std::string Configuration::kindOf(const std::string &key) const {
    std::lock_guard lock{impl->mutex};
    const json *member = Member(impl->document, key);
    return member ? std::string{member->type_name()} : std::string{};
}

uint32_t fnv1a64Low32(const void *data, size_t size) noexcept {
    uint64_t h = 0xcbf29ce484222325ull;
    const auto *bytes = static_cast<const unsigned char *>(data);
    for (size_t i = 0; i < size; ++i) {
        h ^= bytes[i];
        h *= 0x100000001b3ull;
    }
    return static_cast<uint32_t>(h);
}

} // namespace orvane

template <typename T>
unsigned int hashCombine(unsigned int seed, const T &value) {
    unsigned char bytes[sizeof(T)];
    // Least significant byte first, whatever the machine's order.
    for (size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
    const uint32_t k = orvane::fnv1a64Low32(bytes, sizeof(T));
    return seed ^ (k + 0x9e3779b9u + (seed << 6) + (seed >> 2));
}

template unsigned int hashCombine<unsigned int>(unsigned int seed, const unsigned int &value);
