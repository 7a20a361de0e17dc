/*
 * Supplies the command-line help as one fixed block of text, with no state and no input, so every
 * call gives the same result. The caller picks the stream and the exit status: main prints it to
 * standard output with status 0 for --help, and to standard error with status 2 after an unknown
 * option or arguments that select no mode.
 */
#include "entry/Usage.h"

namespace quorvia {

// Returns a fresh string that already ends in a newline, so main streams it as it is and adds
// none.
std::string usageText() {
    // Adjacent literals join into one string, so each line needs its own \n. This list is plain
    // text, not built from diagnosticModes(), so a mode added, renamed or reordered there must be
    // edited here too. Descriptions start after 33 characters; "--fuzz [N [SEED]] [FILE.hex...]"
    // with its indent fills all 33, so its description begins on the next line.
    return "usage: quorvia [MODE]\n"
           "\n"
           "Modes, tried in this order; a flag may stand anywhere and the first that matches runs:\n"
           "  --capture [--hex]              print live reports and contacts until interrupted;\n"
           "                                 --hex adds each report's bytes\n"
           "  --render-ui DIR                draw the settings and setup windows as PNG files into DIR\n"
           "                                 (not in this build yet)\n"
           "  --check-device SPEC            \"allowed\" or \"not allowed\": SPEC (VVVV or VVVV:PPPP, hex)\n"
           "                                 against this build's device allow-list\n"
           "  --fuzz [N [SEED]] [FILE.hex...]\n"
           "                                 N generated and mutated descriptors (default 100000;\n"
           "                                 0 or a negative N runs none) from SEED (default 1),\n"
           "                                 mutating the descriptors in the FILE.hex arguments\n"
           "  --describe FILE                the touch layout of a hex report descriptor\n"
           "  --decode DESCRIPTOR REPORTS    decode hex report lines (one report per line, # comments)\n"
           "  --decode RECORDING             decode a recording's reports with its own descriptor\n"
           "  --replay SCRIPT [--not-scrollable] [--post]\n"
           "                                 run a touch script through the gesture engine, printing\n"
           "                                 the events instead of posting them; a contact whose\n"
           "                                 number is too long for a signed 64-bit integer is\n"
           "                                 dropped, and the rest of its frame is kept\n"
           "                                 --post sends the events to the running X session\n"
           "                                 instead: WARNING, it moves the real pointer, clicks,\n"
           "                                 scrolls and types shortcuts in whatever is on screen\n"
           "\n"
           "Wherever a descriptor, reports or a script are read, a recording of the Linux HID tools'\n"
           "recorder (lines \"R:\" and \"E:\") may stand instead; a recording of several devices uses\n"
           "the first with a touch screen report.\n"
           "\n"
           "  --help                         this text\n"
           "  --version                      the product name and version\n"
           "\n"
           "Tools print results on standard output and log lines on standard error; they exit 0 on\n"
           "success and 1 on a failure they detect.\n"
           "\n"
           "Without a mode the desktop driver would start; it is not part of this build yet.\n";
}

}  // namespace quorvia
