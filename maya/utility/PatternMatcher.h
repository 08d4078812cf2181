#pragma once
// A small regular-expression engine for byte strings, with no allocation: a
// compiled pattern lives in static storage (at most 29 tokens and 40 bytes
// of class members) until the next compilation, so it is not reentrant.
// Supports . ^ $ * + ? [...] [^...] \d \D \w \W \s \S; "|" is a literal.

namespace orvane::utility {

enum PatternTokenType : unsigned char {
    UNUSED = 0,
    DOT,
    BEGIN,
    END,
    QUESTIONMARK,
    STAR,
    PLUS,
    CHAR,
    CHAR_CLASS,
    INV_CHAR_CLASS,
    DIGIT,
    NOT_DIGIT,
    ALPHA,
    NOT_ALPHA,
    WHITESPACE,
    NOT_WHITESPACE,
    BRANCH,
};

struct PatternToken {
    unsigned char type;
    union {
        unsigned char ch;
        unsigned char *ccl;
    } u;
};

// The static token array, or null for an invalid pattern.
PatternToken *PatternCompile(const char *pattern);
// The index of the first match in `text`, or -1; the match's length goes to
// `matchLength` (0 without one).
int PatternMatchCompiled(const PatternToken *compiled, const char *text, int *matchLength);
int PatternMatch(const char *pattern, const char *text, int *matchLength);
void PatternPrint(const PatternToken *compiled);

} // namespace orvane::utility
