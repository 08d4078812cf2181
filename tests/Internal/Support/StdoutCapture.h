#pragma once
// Captures what is written to standard output while it lives (messages the
// system prints rather than logs, such as the Streamline bridge's).

#include <iostream>
#include <sstream>
#include <string>

namespace orvane::test {

class StdoutCapture {
public:
    StdoutCapture() : previous{std::cout.rdbuf(out.rdbuf())} {}
    ~StdoutCapture() { std::cout.rdbuf(previous); }
    StdoutCapture(const StdoutCapture &) = delete;
    StdoutCapture &operator=(const StdoutCapture &) = delete;
    std::string Text() const { return out.str(); }

private:
    std::ostringstream out;
    std::streambuf *previous;
};

} // namespace orvane::test
