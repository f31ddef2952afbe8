// The commands of `qvx`. Each lives in a file of its own and adds itself to the app here.
#pragma once

#include <stdexcept>

namespace CLI {
class App;
}

namespace qvx::cli {

// Thrown by a command that cannot do its work: main prints "qvx: <what>" and exits with 1.
struct CommandFailed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

void addReadCommand(CLI::App& app);
void addPartitionsCommand(CLI::App& app);
void addFindPartitionsCommand(CLI::App& app);
void addDisksCommand(CLI::App& app);
void addCarveCommand(CLI::App& app);
void addFilesCommand(CLI::App& app);
void addRecoverCommand(CLI::App& app);

}  // namespace qvx::cli
