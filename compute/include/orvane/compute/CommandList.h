#pragma once
// A command list collects commands for one later submission: record with <<,
// then commit() turns the list into one command that runs them in recording
// order when a stream runs it, and leaves the list empty for new recording.

#include <orvane/compute/Command.h>

#include <memory>
#include <utility>
#include <vector>

namespace orvane::compute {

class CommandList {
public:
    CommandList &operator<<(Command command) {
        if (command) _commands.push_back(std::move(command));
        return *this;
    }
    void clear() noexcept { _commands.clear(); }
    bool empty() const noexcept { return _commands.empty(); }
    size_t size() const noexcept { return _commands.size(); }

    // The recorded commands as one; an empty list gives a command that does
    // nothing.
    Command commit() {
        auto commands = std::make_shared<std::vector<Command>>(std::move(_commands));
        _commands.clear();
        return Command{[commands] {
                           for (const Command &c : *commands) c.execute();
                       },
                       "command list"};
    }

private:
    std::vector<Command> _commands;
};

} // namespace orvane::compute
