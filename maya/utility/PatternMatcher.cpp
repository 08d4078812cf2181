/*
 * Compiles a pattern into a flat token array and searches a text with it by backtracking.
 * PatternCompile fills the file's two static buffers, and a class token points into the second of
 * them, so a compiled pattern lasts until the next compilation. PatternMatchCompiled tries
 * MatchPattern at successive start positions. MatchPattern walks plain tokens in a loop and hands
 * a quantified one to MatchStar or MatchQuestion, which call it again for the rest of the pattern.
 * The match length is one counter passed by reference through this recursion, and a failed branch
 * puts it back.
 */
#include "utility/PatternMatcher.h"

#include <cstdio>

namespace orvane::utility {

namespace {

constexpr int kMaxTokens = 30;     // 29 tokens and the closing UNUSED
// The classes of one pattern share this buffer. Position 0 is reserved and a class takes its
// members plus a closing zero, so "[a-z]" uses 4 bytes and a single class can hold at most 38.
constexpr int kClassBufferSize = 40;

PatternToken tokens[kMaxTokens];
unsigned char classBuffer[kClassBufferSize];

// The C locale's character kinds; bytes above 127 are of none.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsWord(char c) { return IsAlpha(c) || IsDigit(c) || c == '_'; }
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
// The letters that name a character kind after a backslash, so inside a class an escaped one of
// them is not taken as a plain letter.
bool IsMeta(char c) { return c == 's' || c == 'S' || c == 'w' || c == 'W' || c == 'd' || c == 'D'; }

bool MatchMeta(char c, char e) {
    switch (e) {
    case 'd': return IsDigit(c);
    case 'D': return !IsDigit(c);
    case 'w': return IsWord(c);
    case 'W': return !IsWord(c);
    case 's': return IsSpace(c);
    case 'S': return !IsSpace(c);
    default: return c == e;
    }
}

// Tests whether s stands at the start of a range such as "a-z" that holds c. The checks run left
// to right, so the closing zero stops them before a read goes past the class. The signed
// comparison fixes the order whatever the sign of plain char: bytes above 127 count as negative
// and sort below ASCII.
bool MatchRange(char c, const char *s) {
    return c != '-' && s[0] != '\0' && s[0] != '-' && s[1] == '-' && s[2] != '\0' &&
           static_cast<signed char>(c) >= static_cast<signed char>(s[0]) &&
           static_cast<signed char>(c) <= static_cast<signed char>(s[2]);
}

// Walks the zero-terminated members and tries a range, then an escape, then a literal at each
// position. Callers pass a nonzero c, so the closing zero cannot match as a member.
bool MatchClass(char c, const char *s) {
    do {
        if (MatchRange(c, s)) return true;
        if (s[0] == '\\') {
            ++s; // the escaped character
            if (MatchMeta(c, s[0])) return true;
            if (c == s[0] && !IsMeta(c)) return true;
        } else if (c == s[0]) {
            // An unescaped dash is a literal as the first or last member, as in "[-a]" or "[a-]";
            // the first dash met decides. Looking back at s[-1] works for the first member because
            // a zero precedes every stored class.
            if (c == '-') return s[-1] == '\0' || s[1] == '\0';
            return true;
        }
    } while (*s++ != '\0');
    return false;
}

bool MatchOne(const PatternToken &p, char c) {
    switch (p.type) {
    case DOT: return true;
    case CHAR_CLASS: return MatchClass(c, reinterpret_cast<const char *>(p.u.ccl));
    case INV_CHAR_CLASS: return !MatchClass(c, reinterpret_cast<const char *>(p.u.ccl));
    case DIGIT: return IsDigit(c);
    case NOT_DIGIT: return !IsDigit(c);
    case ALPHA: return IsWord(c);
    case NOT_ALPHA: return !IsWord(c);
    case WHITESPACE: return IsSpace(c);
    case NOT_WHITESPACE: return !IsSpace(c);
    // CHAR compares its byte here. An anchor or quantifier standing where a character is expected
    // also lands here with its zero payload, and so matches no character of the text.
    default: return static_cast<unsigned char>(c) == p.u.ch;
    }
}

bool MatchPattern(const PatternToken *p, const char *text, int &length);

// Greedy repetition: counts how many characters p can take, then gives them back one at a time
// until the rest matches. For "a*ab" on "aaab", n is 3; k = 3 leaves "b" and fails, k = 2 leaves
// "ab" and succeeds with length 4. With least = 1 this serves PLUS, and if n is 0 the loop does
// not run at all.
bool MatchStar(const PatternToken &p, const PatternToken *rest, const char *text, int &length, int least) {
    const int before = length;
    int n = 0;
    while (text[n] != '\0' && MatchOne(p, text[n])) ++n;
    for (int k = n; k >= least; --k) {
        length = before + k;
        if (MatchPattern(rest, text + k, length)) return true;
    }
    length = before;
    return false;
}

bool MatchQuestion(const PatternToken &p, const PatternToken *rest, const char *text, int &length) {
    if (p.type == UNUSED) return true;
    // Skipping the optional character is tried first, and it is taken only when the rest fails
    // without it. So "ab?" on "ab" matches with length 1.
    if (MatchPattern(rest, text, length)) return true;
    if (*text != '\0' && MatchOne(p, *text)) {
        const int before = length;
        ++length;
        if (MatchPattern(rest, text + 1, length)) return true;
        length = before;
    }
    return false;
}

// Matches the tokens from p at exactly this text position, adding to length. On failure length is
// back at its value on entry, which the callers' retries rely on.
bool MatchPattern(const PatternToken *p, const char *text, int &length) {
    const int before = length;
    do {
        // UNUSED is tested before p[1] is read, because nothing valid need follow the closing
        // token.
        if (p[0].type == UNUSED || p[1].type == QUESTIONMARK) {
            if (p[0].type == UNUSED) return true;
            if (MatchQuestion(p[0], p + 2, text, length)) return true;
            length = before;
            return false;
        }
        if (p[1].type == STAR) {
            if (MatchStar(p[0], p + 2, text, length, 0)) return true;
            length = before;
            return false;
        }
        if (p[1].type == PLUS) {
            if (MatchStar(p[0], p + 2, text, length, 1)) return true;
            length = before;
            return false;
        }
        // END is an anchor only as the last token; elsewhere it is compared like a character and
        // fails.
        if (p[0].type == END && p[1].type == UNUSED) {
            if (*text == '\0') return true;
            length = before; // a failed attempt leaves no trace in the length
            return false;
        }
        // Counted before the character is tested, so a mismatch has added one too many; the reset
        // after the loop takes it back.
        ++length;
    } while (*text != '\0' && MatchOne(*p++, *text++));
    length = before;
    return false;
}

} // namespace

// Turns the pattern into tokens ended by UNUSED. A compilation that returns null has already
// written to the static array, so an earlier compiled pattern is lost then too.
PatternToken *PatternCompile(const char *pattern) {
    // The reserved zero lets MatchClass look one byte before the first class; later classes have
    // the previous one's closing zero there.
    int ccl = 1; // position 0 of the class buffer stays zero
    int i = 0, j = 0;
    // Leaves room for the end mark: the last token filled is j = 28, and UNUSED then goes to 29.
    // Pattern text beyond that is not compiled.
    while (pattern[i] != '\0' && j + 1 < kMaxTokens) {
        const char c = pattern[i];
        tokens[j].u.ccl = nullptr; // the empty payload of tokens without one
        switch (c) {
        case '^': tokens[j].type = BEGIN; break;
        case '$': tokens[j].type = END; break;
        case '.': tokens[j].type = DOT; break;
        case '*': tokens[j].type = STAR; break;
        case '+': tokens[j].type = PLUS; break;
        case '?': tokens[j].type = QUESTIONMARK; break;
        case '\\':
            if (pattern[i + 1] == '\0') {
                // A pattern that ends in a lone backslash: the backslash is a
                // literal.
                tokens[j].type = CHAR;
                tokens[j].u.ch = '\\';
                break;
            }
            ++i;
            switch (pattern[i]) {
            case 'd': tokens[j].type = DIGIT; break;
            case 'D': tokens[j].type = NOT_DIGIT; break;
            case 'w': tokens[j].type = ALPHA; break;
            case 'W': tokens[j].type = NOT_ALPHA; break;
            case 's': tokens[j].type = WHITESPACE; break;
            case 'S': tokens[j].type = NOT_WHITESPACE; break;
            default:
                tokens[j].type = CHAR;
                tokens[j].u.ch = static_cast<unsigned char>(pattern[i]);
                break;
            }
            break;
        case '[': {
            const int start = ccl;
            if (pattern[i + 1] == '^') {
                tokens[j].type = INV_CHAR_CLASS;
                ++i;
                if (pattern[i + 1] == '\0') return nullptr;
            } else {
                tokens[j].type = CHAR_CLASS;
            }
            while (pattern[++i] != ']' && pattern[i] != '\0') {
                // The backslash is stored with its character for MatchClass to interpret, which
                // also keeps an escaped "]" from closing the class. The pair needs two free bytes,
                // hence the tighter limit.
                if (pattern[i] == '\\') {
                    if (ccl >= kClassBufferSize - 1) return nullptr;
                    if (pattern[i + 1] == '\0') return nullptr;
                    classBuffer[ccl++] = static_cast<unsigned char>(pattern[i++]);
                } else if (ccl >= kClassBufferSize) {
                    return nullptr;
                }
                classBuffer[ccl++] = static_cast<unsigned char>(pattern[i]);
            }
            if (ccl >= kClassBufferSize) return nullptr;
            classBuffer[ccl++] = 0;
            tokens[j].u.ccl = &classBuffer[start];
            break;
        }
        default:
            tokens[j].type = CHAR;
            tokens[j].u.ch = static_cast<unsigned char>(c);
            break;
        }
        // Going on would step i past the end of the pattern string.
        if (pattern[i] == '\0') return nullptr; // an unclosed class
        ++i;
        ++j;
    }
    tokens[j].type = UNUSED;
    return tokens;
}

int PatternMatchCompiled(const PatternToken *compiled, const char *text, int *matchLength) {
    *matchLength = 0;
    if (!compiled) return -1;
    // An anchored pattern gets one attempt, at index 0, and may match nothing even in an empty
    // text: "^$" on "" returns 0.
    if (compiled[0].type == BEGIN) return MatchPattern(compiled + 1, text, *matchLength) ? 0 : -1;
    int index = -1;
    do {
        ++index;
        if (MatchPattern(compiled, text, *matchLength)) {
            // The loop also tries the position of the closing zero, where only an empty match is
            // possible. So "$" on "abc" gives -1, while "b*" on "abb" already matches at index 0
            // with length 0.
            if (text[0] == '\0') {
                *matchLength = 0;
                return -1; // a match of nothing at the end
            }
            return index;
        }
    } while (*text++ != '\0');
    return -1;
}

// Compiles on every call, replacing whatever pattern was compiled before. An invalid pattern gives
// -1, like a text without a match.
int PatternMatch(const char *pattern, const char *text, int *matchLength) {
    return PatternMatchCompiled(PatternCompile(pattern), text, matchLength);
}

// Prints one line per token up to UNUSED. The pattern must not be null here, unlike in
// PatternMatchCompiled.
void PatternPrint(const PatternToken *compiled) {
    // Indexed by the token type's value, so the order must follow PatternTokenType.
    static const char *const kNames[] = {"UNUSED",   "DOT",        "BEGIN",          "END",      "QUESTIONMARK",
                                         "STAR",     "PLUS",       "CHAR",           "CHAR_CLASS",
                                         "INV_CHAR_CLASS", "DIGIT", "NOT_DIGIT",     "ALPHA",    "NOT_ALPHA",
                                         "WHITESPACE", "NOT_WHITESPACE", "BRANCH"};
    for (int i = 0; i < kMaxTokens && compiled[i].type != UNUSED; ++i) {
        std::printf("type: %s", kNames[compiled[i].type]);
        if (compiled[i].type == CHAR_CLASS || compiled[i].type == INV_CHAR_CLASS) {
            std::printf(" [");
            for (int k = 0; k < kClassBufferSize; ++k) {
                const unsigned char c = compiled[i].u.ccl[k];
                if (c == 0 || c == ']') break;
                std::printf("%c", c);
            }
            std::printf("]");
        } else if (compiled[i].type == CHAR) {
            std::printf(" '%c'", compiled[i].u.ch);
        }
        std::printf("\n");
    }
}

} // namespace orvane::utility
