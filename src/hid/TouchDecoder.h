// Turns one touch screen's input reports into frames of contacts, assembling hybrid frames
// that span several reports.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "hid/Contact.h"
#include "hid/TouchLayout.h"

namespace quorvia {

class TouchDecoder {
public:
    explicit TouchDecoder(TouchLayout layout);

    // Takes one report as the device sent it (with its report ID byte when the layout uses IDs).
    // Gives the completed frame, or nothing when the report is foreign, rejected or leaves the
    // frame incomplete. The view stays valid until the next call; steady-state decoding
    // allocates nothing.
    std::optional<FrameView> decode(std::span<const std::uint8_t> report);

    const TouchLayout& layout() const { return layout_; }

private:
    // A field prepared for reading in place: where its bits lie and how to widen them.
    struct FieldReader {
        bool readable = false;  // false when the field is absent or cannot be read at all
        bool isSigned = false;
        std::uint8_t shift = 0;       // bit position within the first byte
        std::uint32_t first = 0;      // index of the first data byte
        std::uint32_t need = 0;       // bytes the data must hold
        std::uint64_t mask = 0;       // the field's bits, after shifting
        std::int64_t logicalMin = 0;  // for scaling
        double range = 1;             // logicalMax - logicalMin, for scaling
    };
    struct SlotReader {
        FieldReader tip, inRange, contactID, x, y;
        bool hasTip = false;
        bool hasInRange = false;
    };

    static FieldReader readerFor(const HIDField* field);
    static std::optional<std::int64_t> read(const FieldReader& reader, std::span<const std::uint8_t> data);
    static std::int64_t scaled(std::int64_t raw, const FieldReader& reader);
    void dropFrame();

    TouchLayout layout_;
    std::vector<SlotReader> slotReaders_;  // one per layout slot, in slot order
    FieldReader contactCount_;
    Frame frame_;   // contacts gathered for the frame in progress
    Frame done_;    // the last completed frame, handed out as a view
    int expected_ = 0;
    int seen_ = 0;
};

}  // namespace quorvia
