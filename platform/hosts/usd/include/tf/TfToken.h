/*
 * Wraps one string and gives it the comparisons and hash that containers need. Equality, ordering
 * and Hash() all work on the same private text, so equal tokens land in the same slot of ordered
 * and hashed containers alike.
 */
#pragma once
// An immutable name. Hydra compares tokens by identity; here by text, which
// orders and hashes the same for equal names.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class TfToken {
public:
    TfToken() = default;
    explicit TfToken(std::string text) : text(std::move(text)) {}
    // A null pointer becomes the empty token, because building a std::string from null is
    // undefined.
    explicit TfToken(const char *text) : text(text ? text : "") {}

    const std::string &GetString() const { return text; }
    const char *GetText() const { return text.c_str(); }
    bool IsEmpty() const { return text.empty(); }
    size_t Hash() const { return std::hash<std::string>{}(text); }

    friend bool operator==(const TfToken &a, const TfToken &b) { return a.text == b.text; }
    friend bool operator!=(const TfToken &a, const TfToken &b) { return a.text != b.text; }
    friend bool operator<(const TfToken &a, const TfToken &b) { return a.text < b.text; }
    friend bool operator==(const TfToken &a, const std::string &b) { return a.text == b; }
    friend bool operator==(const TfToken &a, const char *b) { return a.text == b; }

    struct HashFunctor {
        size_t operator()(const TfToken &token) const { return token.Hash(); }
    };

private:
    std::string text;
};

using TfTokenVector = std::vector<TfToken>;

// Lets unordered containers take a token key without naming HashFunctor; both forward to Hash(),
// so they agree.
template <>
struct std::hash<TfToken> {
    size_t operator()(const TfToken &token) const { return token.Hash(); }
};
