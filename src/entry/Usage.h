// The command-line usage text: printed by --help, and to standard error when no mode is given.
#pragma once

#include <string>

namespace quorvia {

std::string usageText();

}  // namespace quorvia
