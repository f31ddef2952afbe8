/*
 * Starts the built qvx from QVX_RUNTIME_DIR with the given arguments and this process's
 * environment. Its standard output and error go to two files in a temporary folder. After the
 * program ends, both files and its exit code are read into a QvxRun.
 */
#include "qvx_runner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>

#include "fixtures/temp_dir.h"

extern char** environ;

namespace qvx::test {

namespace {

std::string contentsOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

QvxRun runQvx(const std::vector<std::string>& arguments) {
    TempDir dir;
    const std::string program = QVX_RUNTIME_DIR "/qvx";
    const std::string outFile = (dir / "out").string();
    const std::string errFile = (dir / "err").string();

    std::vector<std::string> words = {program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into words, which must stay alive until posix_spawn returns.
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The files are new in a fresh folder, so no truncation is needed.
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT, 0600);
    pid_t pid = 0;
    QvxRun run;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // If the program cannot start, exitCode stays -1 and err says so.
    if (spawned != 0) {
        run.err = "cannot start " + program;
        return run;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal gets -1.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = contentsOf(outFile);
    run.err = contentsOf(errFile);
    return run;
}

}  // namespace qvx::test
