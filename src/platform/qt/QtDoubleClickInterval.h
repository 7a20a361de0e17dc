// The desktop's double-click interval as Qt reads it from the desktop's settings.
#pragma once

#include "events/DoubleClickInterval.h"

namespace quorvia {

class QtDoubleClickInterval final : public DoubleClickInterval {
public:
    // Needs the Qt GUI application; without one, the common default of 0.4 s.
    double seconds() const override;
};

}  // namespace quorvia
