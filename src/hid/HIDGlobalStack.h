// The global item states saved by Push and restored by Pop, shared by every reader of
// descriptors so that they agree on the edges: a Push beyond 32 saved states ends the reading, a
// Pop with nothing saved changes nothing.
#pragma once

#include <cstddef>

namespace quorvia {

template <typename Globals>
class HIDGlobalStack {
public:
    static constexpr std::size_t capacity = 32;

    // False when the stack is full: the caller stops reading.
    bool push(const Globals& globals) {
        if (size_ == capacity) return false;
        saved_[size_++] = globals;
        return true;
    }

    void pop(Globals& globals) {
        if (size_ > 0) globals = saved_[--size_];
    }

private:
    // Left unset where Globals allows it: only the first size_ entries are read.
    Globals saved_[capacity];
    std::size_t size_ = 0;
};

}  // namespace quorvia
