#pragma once
// The byte streams that scene description files and remote-render payloads
// travel over: the abstract IDataStream, a stream over a file and a stream
// over a byte vector in memory.
//
// Streams only move forward. Readers of untrusted data (scene files, network
// payloads) ask `remaining()` before they allocate for a count or length they
// have just read, and name `readPosition()` in their error messages; a stream
// that cannot tell answers kUnknownSize, and readers then grow their buffers
// chunk by chunk as the bytes really arrive.
//
// Failures are exceptions (std::runtime_error): a read that cannot deliver all
// the bytes asked for throws at once and delivers nothing usable.

#include <cstdint>
#include <fstream>
#include <ios>
#include <string>
#include <vector>

namespace orvane {

class IDataStream {
public:
    static constexpr uint64_t kUnknownSize = UINT64_MAX;

    virtual ~IDataStream();
    virtual void write(const void *data, uint64_t size) = 0;
    virtual void read(void *data, uint64_t size) = 0;

    // Bytes that reads can still deliver, kUnknownSize when the stream cannot
    // tell.
    virtual uint64_t remaining() const { return kUnknownSize; }
    // Bytes delivered by reads so far (the offset of the next read in the
    // data being read), kUnknownSize when the stream does not count them.
    virtual uint64_t readPosition() const { return kUnknownSize; }
};

// A stream over one file, opened at construction with standard open-mode
// flags (std::ios::in, out, binary, ...). Owns the file; the destructor closes
// it. Throws "Failed to open file" when the file cannot be opened.
class FileDataStream : public IDataStream {
public:
    FileDataStream(const std::string &path, int mode);
    ~FileDataStream() override;
    FileDataStream(const FileDataStream &) = delete;
    FileDataStream &operator=(const FileDataStream &) = delete;

    // Throws "Failed to write to file" when the file refuses the bytes, so a
    // full disk cannot pass for a saved scene.
    void write(const void *data, uint64_t size) override;
    // Throws "Failed to read from file" (with the sizes) when fewer than
    // `size` bytes are left, or when the stream has already failed; after a
    // failed read every further read fails too.
    void read(void *data, uint64_t size) override;

    // Known when the file was opened for reading only: its size at opening
    // minus the bytes read since.
    uint64_t remaining() const override;
    uint64_t readPosition() const override { return bytesRead; }

    // Closes the file when it is open. False when closing failed (pending
    // written bytes could not be flushed); a writer must check it.
    bool close_stream();

private:
    std::fstream file;
    std::string path;
    uint64_t bytesRead = 0;
    uint64_t sizeAtOpen = kUnknownSize; // only for read-only streams
};

// A stream over a byte vector that it references and does not own: the
// creator keeps the vector alive while the stream is used. Writes append at
// the end of the vector; reads copy from `read_position`, which starts at 0.
// A read past the end throws "Read beyond memory stream size", copies nothing
// and leaves the position where it was.
class MemoryDataStream : public IDataStream {
public:
    explicit MemoryDataStream(std::vector<uint8_t> &buffer) : bytes{&buffer} {}

    void write(const void *data, uint64_t size) override;
    void read(void *data, uint64_t size) override;

    uint64_t remaining() const override;
    uint64_t readPosition() const override { return read_position; }

private:
    std::vector<uint8_t> *bytes;
    uint64_t read_position = 0;
};

} // namespace orvane
