// Runs quorvel-cli as a user would, capturing what it prints and how it exits.
#pragma once

#include <string>

#include "support/temp_dir.h"

namespace quorvel::testing {

struct CliResult {
    int exit_code;
    std::string out, err;
};

// arguments is shell text: quote paths with quoted().
CliResult run_cli(const TempDir& dir, const std::string& arguments);
std::string quoted(const std::string& path);

}  // namespace quorvel::testing
