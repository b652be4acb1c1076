#include "OfflineHost.h"

int main (int argc, char** argv) { return tovan::host::runOfflineHost (argc, argv); }
