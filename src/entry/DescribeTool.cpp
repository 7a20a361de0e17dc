/*
 * Prints the summary of the touch layout found in a file; when there is none, loadTouchLayout has
 * both streams to say why.
 */
#include "entry/DescribeTool.h"

#include <cstdlib>
#include <iostream>

#include "entry/RecordingInput.h"

namespace quorvia {

int describeMain(const std::string& path, std::ostream& out) {
    std::optional<TouchLayout> layout = loadTouchLayout(path, out, std::cerr);
    if (!layout) return 1;
    out << layout->summary() << '\n';
    return 0;
}

void runDescribe(const std::string& path) {
    const int status = describeMain(path, std::cout);
    std::cout.flush();
    std::exit(status);
}

}  // namespace quorvia
