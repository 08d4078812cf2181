#pragma once
// Typed key/value settings held as a JSON document, with a separate set of
// nested configurations by name and a 32-bit content hash.
//
// The stored hash is what holders compare to notice a change. It is recomputed
// only by setBool, setFloat, setUInt and parse (after boolean and float lines):
// hosts change int settings such as sample counts every frame, and those must not
// make kernels recompile. setInt, setString, setArray, setObject and
// setNestedConfig leave it alone; the next recomputation covers their changes,
// since it hashes the whole document.
//
// Failures are the JSON library's exceptions: a getter throws type error 302 on a
// member of a kind it cannot convert, a setter type error 305 on a document that
// is neither null nor an object.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace orvane {

class Configuration {
public:
    Configuration();                               // null document, hash 0
    explicit Configuration(const std::string &jsonText); // any JSON value; hash 0
    Configuration(const Configuration &other);     // deep copy; hash 0
    ~Configuration();
    // Copies document and nested configurations; the stored hash stays as it was.
    Configuration &operator=(const Configuration &other);

    // Typed reads: the default when the document is not an object or lacks the
    // key (case-sensitive).
    bool getBool(const std::string &key, bool defaultValue) const;
    int getInt(const std::string &key, int defaultValue) const;
    unsigned int getUInt(const std::string &key, unsigned int defaultValue) const;
    float getFloat(const std::string &key, float defaultValue) const;
    std::string getString(const std::string &key, std::string defaultValue) const;
    std::vector<std::string> getArray(const std::string &key, std::vector<std::string> defaultValue) const;
    std::map<std::string, std::string> getObject(const std::string &key,
                                                 std::map<std::string, std::string> defaultValue) const;

    // The nested configuration of that name, created empty when absent. Counts
    // as a write for concurrency although it is const. The reference stays valid
    // until this object is destroyed or assigned to, or setNestedConfig replaces
    // that name.
    Configuration &getNestedConfig(const std::string &name) const;

    void setBool(const std::string &key, bool value);
    void setFloat(const std::string &key, float value);
    void setUInt(const std::string &key, unsigned int value);
    void setInt(const std::string &key, int value);
    void setString(const std::string &key, const std::string &value);
    void setArray(const std::string &key, const std::vector<std::string> &values);
    void setObject(const std::string &key, const std::map<std::string, std::string> &values);
    // Stores a copy of `config` as the nested configuration `name` and a copy of
    // its document under the key `name` of this document.
    void setNestedConfig(const std::string &name, const Configuration &config);

    // The document as JSON text indented by 4 spaces ("null" for a new one).
    std::string serialize() const;
    // The hash as last computed; reading never recomputes it.
    unsigned int hash() const { return storedHash; }

    // Merges the key=value settings file `fileName` in the library folder into
    // the document. A missing file changes nothing. A value that looks like a
    // number but does not convert throws (std::invalid_argument,
    // std::out_of_range) and leaves the earlier lines applied; host-facing
    // callers use ParseSettingsFileTolerant instead.
    void parse(const std::string &fileName);

private:
    void computeHash();

    struct Impl;
    std::unique_ptr<Impl> impl;
    uint32_t storedHash = 0;
};

// The low 32 bits of the 64-bit FNV-1a hash of a byte range (offset basis
// 0xcbf29ce484222325, prime 0x100000001b3).
uint32_t fnv1a64Low32(const void *data, size_t size) noexcept;

} // namespace orvane

// seed ^ (k + 0x9e3779b9 + (seed << 6) + (seed >> 2)), k the FNV-1a hash of the
// value's bytes, least significant first. Instantiated for unsigned int.
template <typename T>
unsigned int hashCombine(unsigned int seed, const T &value);
extern template unsigned int hashCombine<unsigned int>(unsigned int seed, const unsigned int &value);
