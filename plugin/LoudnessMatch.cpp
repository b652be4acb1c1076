#include "plugin/LoudnessMatch.h"

namespace tovan
{

void LoudnessMatch::prepare (double) noexcept
{
    gain = 1.0;
    gainDb.store (0.0f);
}

} // namespace tovan
