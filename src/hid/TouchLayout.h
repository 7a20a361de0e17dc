// Where the multi-touch fields of a touch screen's input report lie.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "hid/HIDDescriptor.h"

namespace quorvia {

struct TouchLayout {
    // The fields of one finger.
    struct Slot {
        std::optional<HIDField> tip;
        std::optional<HIDField> inRange;
        std::optional<HIDField> confidence;
        std::optional<HIDField> contactID;
        HIDField x;
        HIDField y;
    };

    std::uint8_t reportID = 0;
    bool usesReportIDs = false;
    std::vector<Slot> slots;  // at least one
    std::optional<HIDField> contactCount;
    std::optional<HIDField> deviceMode;  // the descriptor's first Device Mode feature field
    std::optional<double> physicalWidthMM;
    std::optional<double> physicalHeightMM;

    // The input report of a Touch Screen collection with the most usable finger slots. A slot is
    // a Finger collection or, outside those, a run of fields up to the repeat of a slot usage;
    // fields of a Stylus or Puck collection are never a finger's.
    static std::optional<TouchLayout> from(const HIDDescriptor& descriptor);

    // One line, e.g. "report 2: 10 finger slots, x 0...4095 (16 bits), y 0...4095, contact count".
    std::string summary() const;
};

}  // namespace quorvia
