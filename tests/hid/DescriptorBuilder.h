// Small report descriptors written item by item, and reports for the touch screen they describe.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

namespace quorvia::testing {

// Short items by name. Data takes the smallest size that holds the value as a signed number
// (so 255 takes two bytes) unless a size is given; the bytes are the value's low bytes.
class Items {
public:
    Items& item(std::uint8_t prefix, std::int64_t value, int size = -1) {
        if (size < 0) {
            size = value >= -128 && value <= 127 ? 1 : value >= -32768 && value <= 32767 ? 2 : 4;
        }
        const std::uint8_t code = size == 0 ? 0 : size == 1 ? 1 : size == 2 ? 2 : 3;
        bytes_.push_back(static_cast<std::uint8_t>(prefix | code));
        for (int k = 0; k < size; ++k)
            bytes_.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * k)));
        return *this;
    }
    Items& raw(std::initializer_list<std::uint8_t> bytes) {
        bytes_.insert(bytes_.end(), bytes);
        return *this;
    }

    // Global items.
    Items& usagePage(std::int64_t v, int size = -1) { return item(0x04, v, size); }
    Items& logicalMin(std::int64_t v, int size = -1) { return item(0x14, v, size); }
    Items& logicalMax(std::int64_t v, int size = -1) { return item(0x24, v, size); }
    Items& physicalMin(std::int64_t v, int size = -1) { return item(0x34, v, size); }
    Items& physicalMax(std::int64_t v, int size = -1) { return item(0x44, v, size); }
    Items& unitExponent(std::int64_t v) { return item(0x54, v, 1); }
    Items& unit(std::int64_t v, int size = -1) { return item(0x64, v, size); }
    Items& reportSize(std::int64_t v, int size = -1) { return item(0x74, v, size); }
    Items& reportID(std::int64_t v, int size = -1) { return item(0x84, v, size); }
    Items& reportCount(std::int64_t v, int size = -1) { return item(0x94, v, size); }
    Items& push() { return item(0xA4, 0, 0); }
    Items& pop() { return item(0xB4, 0, 0); }

    // Local items.
    Items& usage(std::int64_t v, int size = -1) { return item(0x08, v, size); }
    Items& usageMin(std::int64_t v, int size = -1) { return item(0x18, v, size); }
    Items& usageMax(std::int64_t v, int size = -1) { return item(0x28, v, size); }

    // Main items; 0x02 is Data, Variable, Absolute and 0x03 Constant.
    Items& input(std::int64_t flags = 0x02) { return item(0x80, flags, 1); }
    Items& output(std::int64_t flags = 0x02) { return item(0x90, flags, 1); }
    Items& feature(std::int64_t flags = 0x02) { return item(0xB0, flags, 1); }
    Items& collection(std::int64_t type = 0x02) { return item(0xA0, type, 1); }
    Items& endCollection() { return item(0xC0, 0, 0); }

    // A variable field: Report Size, Report Count and Input in one go.
    Items& inputBits(std::int64_t size, std::int64_t count = 1) { return reportSize(size).reportCount(count).input(); }
    Items& padding(std::int64_t bits) { return reportSize(bits).reportCount(1).input(0x03); }

    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    operator const std::vector<std::uint8_t>&() const { return bytes_; }
    operator std::span<const std::uint8_t>() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

// How a test touch screen wraps the fields of each contact. Many real screens name the Finger
// usage on their first contact only, or put their contacts in no collection at all.
enum class Wrapping {
    finger,           // each contact in a Finger collection
    firstFingerOnly,  // the first in a Finger collection, the others in logical collections without a usage
    none,             // every field straight in the Touch Screen collection
};

// The shape of a test touch screen: report ID, finger slots of a Tip Switch bit (plus seven
// padding bits), an optional 8-bit contact identifier, 16-bit X and Y, and then an 8-bit
// contact count. The wrapping changes the descriptor, never the reports.
struct TouchScreenShape {
    Wrapping wrapping = Wrapping::finger;
    int reportID = 1;  // 0 declares no report IDs
    int fingers = 5;
    bool tip = true;
    bool inRange = false;  // an In Range bit in place of the Tip Switch
    bool contactID = true;
    bool contactCount = true;
    bool signedCount = false;  // Logical Minimum -128 for the count
    int xMin = 0, xMax = 4095;
    int yMin = 0, yMax = 4095;
};

inline std::vector<std::uint8_t> touchScreenDescriptor(const TouchScreenShape& s) {
    Items d;
    d.usagePage(0x0D).usage(0x04).collection(0x01);
    if (s.reportID != 0) d.reportID(s.reportID);
    for (int f = 0; f < s.fingers; ++f) {
        if (s.wrapping == Wrapping::finger || (s.wrapping == Wrapping::firstFingerOnly && f == 0)) d.usage(0x22);
        if (s.wrapping != Wrapping::none) d.collection(0x02);
        d.logicalMin(0).logicalMax(1);
        if (s.tip) {
            d.usage(0x42).inputBits(1).padding(7);
        } else if (s.inRange) {
            d.usage(0x32).inputBits(1).padding(7);
        } else {
            d.padding(8);
        }
        if (s.contactID) d.logicalMax(127).usage(0x51).inputBits(8);
        d.usagePage(0x01).logicalMin(s.xMin).logicalMax(s.xMax).usage(0x30).inputBits(16);
        d.logicalMin(s.yMin).logicalMax(s.yMax).usage(0x31).inputBits(16);
        d.usagePage(0x0D);
        if (s.wrapping != Wrapping::none) d.endCollection();
    }
    if (s.contactCount) {
        d.logicalMin(s.signedCount ? -128 : 0).logicalMax(127).usage(0x54).inputBits(8);
    }
    d.endCollection();
    return d.bytes();
}

// A Touch Screen collection whose input report `penReport` is a pen: a Stylus (0x20) or Puck
// (0x21) collection of Tip Switch, In Range and Barrel Switch bits (plus five padding bits) and
// 16-bit X and Y of 0...4095. With `fingerReport` not 0, report `fingerReport` holds one Finger
// collection of a Tip Switch bit (plus seven padding bits) and 16-bit X and Y of 0...4095.
inline std::vector<std::uint8_t> penScreenDescriptor(int penReport, int fingerReport, int penUsage = 0x20) {
    Items d;
    d.usagePage(0x0D).usage(0x04).collection(0x01);
    d.reportID(penReport).usage(penUsage).collection(0x02).logicalMin(0).logicalMax(1);
    d.usage(0x42).usage(0x32).usage(0x44).inputBits(1, 3).padding(5);
    d.usagePage(0x01).logicalMax(4095).usage(0x30).usage(0x31).inputBits(16, 2).usagePage(0x0D).endCollection();
    if (fingerReport != 0) {
        d.reportID(fingerReport).usage(0x22).collection(0x02).logicalMax(1).usage(0x42).inputBits(1).padding(7);
        d.usagePage(0x01).logicalMax(4095).usage(0x30).usage(0x31).inputBits(16, 2).usagePage(0x0D).endCollection();
    }
    d.endCollection();
    return d.bytes();
}

// A report of the pen screen: report ID, a byte of Tip Switch (bit 0) and the rest, X and Y.
// The finger report has the same shape.
inline std::vector<std::uint8_t> penScreenReport(int reportID, int bits, int x, int y) {
    return {static_cast<std::uint8_t>(reportID), static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(x),
            static_cast<std::uint8_t>(x >> 8),   static_cast<std::uint8_t>(y),    static_cast<std::uint8_t>(y >> 8)};
}

// One finger as the test touch screen reports it.
struct Finger {
    bool touching = true;
    int id = 0;
    int x = 0;
    int y = 0;
};

// A report of the test touch screen; fingers beyond the given ones are lifted and zero.
inline std::vector<std::uint8_t> touchReport(const TouchScreenShape& s, int count, std::vector<Finger> fingers) {
    std::vector<std::uint8_t> r;
    if (s.reportID != 0) r.push_back(static_cast<std::uint8_t>(s.reportID));
    fingers.resize(static_cast<std::size_t>(s.fingers), Finger{false, 0, 0, 0});
    for (const Finger& f : fingers) {
        r.push_back(f.touching ? 1 : 0);
        if (s.contactID) r.push_back(static_cast<std::uint8_t>(f.id));
        r.push_back(static_cast<std::uint8_t>(f.x));
        r.push_back(static_cast<std::uint8_t>(f.x >> 8));
        r.push_back(static_cast<std::uint8_t>(f.y));
        r.push_back(static_cast<std::uint8_t>(f.y >> 8));
    }
    if (s.contactCount) r.push_back(static_cast<std::uint8_t>(count));
    return r;
}

}  // namespace quorvia::testing
