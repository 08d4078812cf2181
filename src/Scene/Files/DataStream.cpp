/*
 * Moves raw bytes to and from a file or a vector and turns shortfalls into exceptions. Both
 * streams compare a read with what is left before they copy, using a byte count that advances as
 * data is delivered. The file stream can do so only when its size was found at opening; otherwise
 * it relies on how many bytes the read returned.
 */
#include "Scene/Files/DataStream.h"

#include <cstring>
#include <stdexcept>

namespace orvane {

IDataStream::~IDataStream() = default;

// ---- FileDataStream ----

FileDataStream::FileDataStream(const std::string &path_, int mode) : path{path_} {
    const auto openMode = static_cast<std::ios::openmode>(mode);
    file.open(path, openMode);
    if (!file.is_open()) throw std::runtime_error("Failed to open file");
    const bool reading = (openMode & std::ios::in) != 0;
    const bool writing = (openMode & (std::ios::out | std::ios::app)) != 0;
    if (reading && !writing) {
        // The size bounds every count a reader accepts from the file.
        file.seekg(0, std::ios::end);
        const std::streamoff end = file.tellg();
        file.seekg(0, std::ios::beg);
        // A file whose end cannot be found keeps kUnknownSize, and reads then go without the check
        // up front.
        if (end >= 0 && file.good()) sizeAtOpen = static_cast<uint64_t>(end);
        // A failed seek would otherwise leave the stream failed and make the first read throw.
        file.clear();
    }
}

FileDataStream::~FileDataStream() {
    if (file.is_open()) file.close();
}

void FileDataStream::write(const void *data, uint64_t size) {
    if (size == 0) return;
    file.write(static_cast<const char *>(data), static_cast<std::streamsize>(size));
    if (!file) throw std::runtime_error("Failed to write to file");
}

void FileDataStream::read(void *data, uint64_t size) {
    if (!file) throw std::runtime_error("Failed to read from file '" + path + "': the stream has failed");
    if (size == 0) return;
    const uint64_t left = remaining();
    if (left != kUnknownSize && size > left) {
        // Poisoned like a read that came up short: whatever follows in the
        // data can no longer be trusted to line up.
        file.setstate(std::ios::failbit);
        throw std::runtime_error("Failed to read from file '" + path + "': " + std::to_string(size) +
                                 " bytes asked for, " + std::to_string(left) + " left");
    }
    file.read(static_cast<char *>(data), static_cast<std::streamsize>(size));
    // A short read still counts the bytes that came; the stream's own fail bit then stops later
    // reads.
    const auto got = static_cast<uint64_t>(file.gcount());
    bytesRead += got;
    if (got != size) {
        throw std::runtime_error("Failed to read from file '" + path + "': " + std::to_string(size) +
                                 " bytes asked for, " + std::to_string(got) + " read");
    }
}

uint64_t FileDataStream::remaining() const {
    if (sizeAtOpen == kUnknownSize) return kUnknownSize;
    // The clamp keeps the subtraction from wrapping if more was read than the size found at
    // opening.
    return bytesRead < sizeAtOpen ? sizeAtOpen - bytesRead : 0;
}

bool FileDataStream::close_stream() {
    if (!file.is_open()) return true;
    file.close();
    return !file.fail();
}

// ---- MemoryDataStream ----

void MemoryDataStream::write(const void *data, uint64_t size) {
    if (size == 0) return;
    const auto *p = static_cast<const uint8_t *>(data);
    // Appending may move the vector's storage; the stream holds a pointer to the vector itself, so
    // reads find the new place.
    bytes->insert(bytes->end(), p, p + size);
}

void MemoryDataStream::read(void *data, uint64_t size) {
    // Written so that a huge size cannot wrap the comparison.
    if (read_position > bytes->size() || size > bytes->size() - read_position) {
        throw std::runtime_error("Read beyond memory stream size");
    }
    // An empty vector may have a null data pointer, which must not reach memcpy.
    if (size == 0) return;
    std::memcpy(data, bytes->data() + read_position, size);
    read_position += size;
}

uint64_t MemoryDataStream::remaining() const {
    return read_position < bytes->size() ? bytes->size() - read_position : 0;
}

} // namespace orvane
