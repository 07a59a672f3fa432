#include "Cli.h"
#include "FileSystem.h"
#include "WindowEntry.h"

#include <iostream>

int main(int argc, char** argv)
{
    platform::RemoveTemporariesOnSignals();
    return RunQzhost(argc, argv, std::cout, std::cerr, WindowRunner());
}
