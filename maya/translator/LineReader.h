#pragma once
// The lines of a scene-archive file, read from memory: "\n" and "\r\n" end a
// line alike, and one line can be given back so that the next read returns
// it again.

#include <string>

namespace orvane::maya {

class LineReader {
public:
    explicit LineReader(std::string text) : data(std::move(text)) {}
    // The next line without its end; false at the end of the text.
    bool Next(std::string &line) {
        if (at >= data.size()) return false;
        last = at;
        size_t end = data.find('\n', at);
        if (end == std::string::npos) end = data.size();
        size_t stop = end;
        if (stop > at && data[stop - 1] == '\r') --stop;
        line.assign(data, at, stop - at);
        at = end < data.size() ? end + 1 : end;
        return true;
    }
    // The line Next returned last comes again.
    void GiveBack() { at = last; }
    // Bytes not yet read.
    size_t Remaining() const { return data.size() - at; }

private:
    std::string data;
    size_t at = 0, last = 0;
};

} // namespace orvane::maya
