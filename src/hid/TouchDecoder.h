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
    static constexpr std::uint32_t unreadable = 0xFFFFFFFF;

    // A field prepared for reading in place: where its bits lie and how to widen them.
    struct FieldReader {
        std::uint32_t need = unreadable;  // bytes the data must hold to have the value
        std::uint32_t first = 0;          // index of the field's first byte
        std::uint64_t mask = 0;           // the field's bits, once shifted down
        std::uint64_t signBit = 0;        // the top bit of a signed field, 0 for an unsigned one
        std::uint8_t shift = 0;           // position of the field's lowest bit in its first byte
    };
    // A finger slot; coordinates also carry what scaling needs.
    struct SlotReader {
        FieldReader touch;  // Tip Switch, else In Range
        FieldReader contactID;
        FieldReader x, y;
        double xMin = 0, xRange = 1;
        double yMin = 0, yRange = 1;
        std::uint32_t need = 0;       // bytes that make every field of the slot readable
        bool alwaysTouching = false;  // neither tip nor in range: touches whenever X and Y are read
        bool hasContactID = false;
    };

    static FieldReader readerFor(const HIDField* field);
    static std::int64_t read(const FieldReader& reader, const std::uint8_t* bytes);
    void dropFrame();

    TouchLayout layout_;
    std::vector<SlotReader> slotReaders_;  // one per layout slot, in slot order
    FieldReader contactCount_;
    // Reports shorter than fastBytes_ are copied here first, so that every field can be read with
    // one eight-byte load without running off the end of the report.
    std::uint32_t fastBytes_ = 0;
    std::vector<std::uint8_t> padded_;
    // Both frames are sized once for the largest possible frame, so decoding never grows a vector.
    Frame frame_;  // contacts gathered for the frame in progress: the first frameSize_
    Frame done_;   // the last completed frame, handed out as a view
    std::size_t frameSize_ = 0;
    int expected_ = 0;
    int seen_ = 0;
};

}  // namespace quorvia
