#pragma once
// The files one run writes, made whole or not at all: each is written under
// a hidden temporary name in its own folder and renamed into place only once
// every file of the run has been written, so a failed or interrupted run
// leaves neither a half file nor a partial set of outputs. An interrupt
// (SIGINT, SIGTERM, SIGHUP) removes the temporary files before the process
// ends as the signal would have ended it.

#include <string>
#include <vector>

namespace orvane::examples {

class OutputFiles {
public:
    OutputFiles();
    // Removes every temporary file not yet committed.
    ~OutputFiles();
    OutputFiles(const OutputFiles &) = delete;
    OutputFiles &operator=(const OutputFiles &) = delete;

    // The temporary name to write `path` under: ".<name>.<pid>.partial<ext>"
    // beside it, keeping the extension that image writers choose a format by.
    std::string Add(const std::string &path);
    // Renames every temporary file to its final name. On a failure the files
    // already renamed are removed again, the rest deleted, and the message
    // names the file; returns false then.
    bool Commit(std::string &error);

private:
    struct File {
        std::string path, temporary;
    };
    std::vector<File> files;
    bool committed = false;
};

} // namespace orvane::examples
