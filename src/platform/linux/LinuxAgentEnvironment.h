// What the start-on-plug-in agent needs to know of this process on Linux.
#pragma once

#include <filesystem>

#include "app/BackgroundAgent.h"

namespace quorvia {

// Where the unit template is shipped, below a folder of the install (or build) tree.
inline constexpr const char* agentTemplatePath = "share/quorvia/quorvia.service.in";

// For the running program (/proc/self/exe).
BackgroundAgent::Environment linuxAgentEnvironment();

// For the program at `executable`:
// - the unit folder: $XDG_CONFIG_HOME/systemd/user, ~/.config/systemd/user when the variable is
//   unset or relative, as the user's service manager reads it;
// - the template: <executable's folder>/../share/quorvia/quorvia.service.in where it is installed
//   (<prefix>/bin beside <prefix>/share), else <executable's folder>/share/quorvia/... as the
//   build tree has it, which marks the environment as the build tree's;
// - the control groups of this process, from /proc/self/cgroup.
BackgroundAgent::Environment linuxAgentEnvironment(const std::filesystem::path& executable);

}  // namespace quorvia
