#pragma once

namespace tovan::host
{
int runOfflineHost (int argc, char** argv);
} // namespace tovan::host
