#pragma once

#include "product/Modes.h"

#include <ostream>

namespace vorlan
{
/** A mode by its name in test messages and in what Google Test prints of a failed comparison. */
inline std::ostream& operator<< (std::ostream& out, Mode mode) { return out << infoOf (mode).name; }
} // namespace vorlan
