// `--check-device SPEC`: whether this build would drive a device, SPEC written VVVV or VVVV:PPPP.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "settings/Brand.h"

namespace quorvia {

// "allowed" or "not allowed" for SPEC against `list`. A SPEC that is not exactly one entry is not
// allowed; one whose product is left open is checked as product -1, which only an open entry (or
// an unrestricted list) accepts.
std::string_view checkDevice(const std::string& spec, const Brand::AllowList& list);

// Writes the answer for the build's allow-list to `out`; the status is always 0.
int checkDeviceMain(const std::string& spec, std::ostream& out);

// checkDeviceMain on standard output, then ends the process.
[[noreturn]] void runCheckDevice(const std::string& spec);

}  // namespace quorvia
