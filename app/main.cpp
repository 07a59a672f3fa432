#include "Cli.h"
#include "FileSystem.h"
#include "WindowEntry.h"

#include <iostream>

int main(int argc, char** argv)
{
    platform::RemoveTemporariesOnSignals();
    // Reports are the same bytes on every platform, and "-o -" writes to the same stream.
    platform::StandardOutput();
    return RunQzhost(argc, argv, std::cout, std::cerr, WindowRunner());
}
