/*
 * Parses the spec, looks it up in the build's allow-list and prints the yes-or-no answer before
 * the process exits.
 */
#include "entry/DeviceCheck.h"

#include <cstdlib>
#include <iostream>

namespace quorvia {

namespace {
// Below the 16-bit range of product IDs, so it cannot equal a real one.
constexpr int openProduct = -1;  // how a spec without a product asks
}

std::string_view checkDevice(const std::string& spec, const Brand::AllowList& list) {
    const std::optional<Brand::DeviceEntry> e = Brand::parseDevice(spec);
    // A malformed spec gets the same words as a refused device.
    if (!e) return "not allowed";
    return Brand::allows(list, e->vendor, e->product.value_or(openProduct)) ? "allowed" : "not allowed";
}

int checkDeviceMain(const std::string& spec, std::ostream& out) {
    out << checkDevice(spec, Brand::allowedDevices()) << '\n';
    return 0;
}

void runCheckDevice(const std::string& spec) {
    const int status = checkDeviceMain(spec, std::cout);
    std::cout.flush();
    std::exit(status);
}

}  // namespace quorvia
