// The driver's own tray icon: a hand with its index finger raised, drawn at every size the
// desktop asks for, so it stays sharp at 1x and 2x.
#pragma once

#include <QIcon>

namespace quorvia {

QIcon handIcon();

}  // namespace quorvia
