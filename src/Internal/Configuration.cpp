#include "Internal/Configuration.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

using json = nlohmann::json;

namespace orvane {

struct Configuration::Impl {
    json document;                                 // null until the first write
    std::map<std::string, Configuration> nested;   // sorted, so the hash order is fixed

    Impl() = default;
    explicit Impl(const std::string &text) : document(json::parse(text, nullptr, true, false)) {}
    Impl(const Impl &) = default;
    Impl &operator=(Impl &&) = default;
};

namespace {

// Serialization as the hash and the text form need it: non-ASCII bytes as they
// are, invalid UTF-8 an error (type error 316).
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
        // Copy first: `other` may live inside this object's nested map.
        Impl copy(*other.impl);
        *impl = std::move(copy);
    }
    return *this;
}

bool Configuration::getBool(const std::string &key, bool defaultValue) const {
    const json *member = Member(impl->document, key);
    return member ? member->get<bool>() : defaultValue;
}

int Configuration::getInt(const std::string &key, int defaultValue) const {
    const json *member = Member(impl->document, key);
    if (!member) return defaultValue;
    if (member->is_number_float()) return Truncate<int32_t>(member->get<double>());
    return static_cast<int32_t>(Low32Bits(*member));
}

unsigned int Configuration::getUInt(const std::string &key, unsigned int defaultValue) const {
    const json *member = Member(impl->document, key);
    if (!member) return defaultValue;
    // A float goes through a signed 64-bit integer, so -1.5 reads 4294967295.
    if (member->is_number_float()) return static_cast<uint32_t>(Truncate<int64_t>(member->get<double>()));
    return Low32Bits(*member);
}

float Configuration::getFloat(const std::string &key, float defaultValue) const {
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
    const json *member = Member(impl->document, key);
    return member ? member->get<std::string>() : std::move(defaultValue);
}

std::vector<std::string> Configuration::getArray(const std::string &key, std::vector<std::string> defaultValue) const {
    const json *member = Member(impl->document, key);
    return member ? member->get<std::vector<std::string>>() : std::move(defaultValue);
}

std::map<std::string, std::string> Configuration::getObject(const std::string &key,
                                                            std::map<std::string, std::string> defaultValue) const {
    const json *member = Member(impl->document, key);
    return member ? member->get<std::map<std::string, std::string>>() : std::move(defaultValue);
}

Configuration &Configuration::getNestedConfig(const std::string &name) const {
    return impl->nested[name];
}

// operator[] turns a null document into an object and raises type error 305 on
// any other kind, before anything is stored.
void Configuration::setBool(const std::string &key, bool value) {
    impl->document[key] = value;
    computeHash();
}

void Configuration::setFloat(const std::string &key, float value) {
    impl->document[key] = static_cast<double>(value);
    computeHash();
}

void Configuration::setUInt(const std::string &key, unsigned int value) {
    impl->document[key] = static_cast<uint64_t>(value);
    computeHash();
}

void Configuration::setInt(const std::string &key, int value) { impl->document[key] = static_cast<int64_t>(value); }

void Configuration::setString(const std::string &key, const std::string &value) { impl->document[key] = value; }

void Configuration::setArray(const std::string &key, const std::vector<std::string> &values) {
    impl->document[key] = values;
}

void Configuration::setObject(const std::string &key, const std::map<std::string, std::string> &values) {
    impl->document[key] = values;
}

void Configuration::setNestedConfig(const std::string &name, const Configuration &config) {
    // Copy before erasing: `config` may be the nested configuration being replaced.
    Configuration copy(config);
    impl->nested.erase(name);
    const Configuration &stored = impl->nested.emplace(name, copy).first->second;
    // The document receives its own copy, taken through the text form.
    json value = json::parse(stored.serialize(), nullptr, true, false);
    impl->document[name] = std::move(value);
}

std::string Configuration::serialize() const { return Dump(impl->document, 4); }

void Configuration::computeHash() {
    const std::string text = Dump(impl->document, -1);
    storedHash = fnv1a64Low32(text.data(), text.size());
    for (auto &[name, nested] : impl->nested) {
        nested.computeHash();
        storedHash = hashCombine(storedHash, nested.storedHash);
    }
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
