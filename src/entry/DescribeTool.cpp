#include "entry/DescribeTool.h"

#include <cstdlib>
#include <iostream>

#include "entry/HexFile.h"
#include "hid/HIDDescriptor.h"
#include "hid/TouchLayout.h"

namespace quorvia {

int describeMain(const std::string& path, std::ostream& out) {
    auto bytes = loadHex(path, out);
    if (!bytes) return 1;
    std::optional<TouchLayout> layout = TouchLayout::from(HIDDescriptor(*bytes));
    if (!layout) {
        out << "no touch screen report\n";
        return 1;
    }
    out << layout->summary() << '\n';
    return 0;
}

void runDescribe(const std::string& path) {
    const int status = describeMain(path, std::cout);
    std::cout.flush();
    std::exit(status);
}

}  // namespace quorvia
