#pragma once
// Typed key/value settings held as a JSON document, with a separate set of
// nested configurations by name and a 32-bit content hash.
//
// The hash is what holders compare to notice a change, so it always follows
// the content: every setter, parse, assignment and copy counts, whatever the
// kind of the value (a host's setInt or setString of a setting that the
// preparation reads must make it prepare again). It is computed when asked
// for after a change, and covers the nested configurations as they are at
// that moment. A configuration that holds nothing (null document, no nested
// configuration) hashes to 0.
//
// One lock per configuration guards the document, the nested map and the
// hash: a host may set values on one thread while another copies or reads
// the configuration. A reference from getNestedConfig is guarded by the
// nested configuration's own lock.
//
// Failures are the JSON library's exceptions: a getter throws type error 302 on a
// member of a kind it cannot convert, a setter type error 305 on a document that
// is neither null nor an object. Code that reads a setting a file or a host may
// hold uses the tolerant reads of SettingReads.h instead, which warn and fall
// back to the default.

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
    explicit Configuration(const std::string &jsonText); // any JSON value
    Configuration(const Configuration &other);     // deep copy, with the origins of its values
    ~Configuration();
    // Copies document, nested configurations and the origins of the values.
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

    // The nested configuration of that name, created empty when absent (which
    // changes the hash: every nested configuration takes part in it). The
    // reference stays valid until this object is destroyed or assigned to, or
    // setNestedConfig replaces that name.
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
    // The hash of the current content: the low 32 bits of the 64-bit FNV-1a
    // hash of the document's compact JSON text, combined (hashCombine) with
    // the hash of every nested configuration in name order; 0 for a
    // configuration that holds nothing. Never throws: bytes that are not
    // valid UTF-8 are hashed as replacement characters.
    unsigned int hash() const;

    // Where the value under `key` came from, for messages about it: what
    // setOrigin recorded ("renderer.ini" and its line, for instance), or ""
    // when a setter stored it (a host) or the key is absent.
    std::string originOf(const std::string &key) const;
    // Records the origin of the value now stored under `key`; the next
    // setter of that key forgets it.
    void setOrigin(const std::string &key, const std::string &origin);
    // The member under `key` as compact JSON text ("" when absent), and the
    // JSON library's name of its kind ("number", "string", ...; "" when
    // absent).
    std::string valueText(const std::string &key) const;
    std::string kindOf(const std::string &key) const;

    // Merges the key=value settings file `fileName` in the library folder into
    // the document, each value with its file and line as origin. A missing
    // file changes nothing. A value that looks like a number but does not
    // convert throws (std::invalid_argument, std::out_of_range) and leaves the
    // earlier lines applied; host-facing callers use ParseSettingsFileTolerant
    // instead.
    void parse(const std::string &fileName);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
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
