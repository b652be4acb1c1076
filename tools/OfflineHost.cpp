#include "OfflineHost.h"

namespace tovan::host
{
int runOfflineHost (int, char**) { return 1; }
} // namespace tovan::host
