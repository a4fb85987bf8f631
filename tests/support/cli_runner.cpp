// Runs quorvel-cli in a shell with its output sent to files of the test's folder.
#include "support/cli_runner.h"

#include <sys/wait.h>

#include <cstdlib>

namespace quorvel::testing {

std::string quoted(const std::string& path) { return "'" + path + "'"; }

CliResult run_cli(const TempDir& dir, const std::string& arguments) {
    const auto out = dir.path("stdout"), err = dir.path("stderr");
    const std::string command =
        quoted(QUORVEL_CLI_PATH) + " " + arguments + " >" + quoted(out) + " 2>" + quoted(err) + " </dev/null";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(out), read_file(err)};
}

}  // namespace quorvel::testing
