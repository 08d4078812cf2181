#pragma once
// What went wrong while the plans of one material were built. Every problem is
// kept (tests and tools read them); the log gets the first problem of each
// kind per material, so a broken graph that is evaluated many times does not
// flood it.

#include <string>
#include <vector>

namespace orvane {

class ShaderDiagnostics {
public:
    enum class Kind {
        // A link to a node that is missing or of the wrong kind, or a constant
        // selector out of range: the input acts as if it were unlinked.
        UnresolvedLink,
        // Links that lead back to a node being evaluated: the closing link
        // reads zero.
        Cycle,
        // A plan that cannot be built (too many registers, unbalanced control
        // flow, a read of an undeclared input).
        PlanError,
        // An input set to a value that the node's closure has no member for
        // (a tinted coat, a thin film): it changes nothing of the picture.
        IgnoredInput,
    };

    explicit ShaderDiagnostics(std::string materialName = {});

    // Keeps the message; logs it (warning level, error level for PlanError
    // and Cycle) when it is the first of its kind for this material.
    void Report(Kind kind, const std::string &message);

    const std::string &MaterialName() const { return materialName; }
    const std::vector<std::string> &Messages() const { return messages; }
    size_t Count(Kind kind) const;

private:
    std::string materialName;
    std::vector<std::string> messages;
    std::vector<Kind> kinds;
};

} // namespace orvane
