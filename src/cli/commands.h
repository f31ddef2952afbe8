// The commands of `qvx`. Each lives in a file of its own and adds itself to the app here.
#pragma once

#include "cli/exit_status.h"

namespace CLI {
class App;
}

namespace qvx::cli {

void addReadCommand(CLI::App& app);
void addPartitionsCommand(CLI::App& app);
void addFindPartitionsCommand(CLI::App& app);
void addDisksCommand(CLI::App& app);
void addCarveCommand(CLI::App& app);
void addFilesCommand(CLI::App& app);
void addRecoverCommand(CLI::App& app);

}  // namespace qvx::cli
