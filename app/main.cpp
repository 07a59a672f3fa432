#include "Cli.h"
#include "WindowEntry.h"

#include <iostream>

int main(int argc, char** argv)
{
    return RunQzhost(argc, argv, std::cout, std::cerr, WindowRunner());
}
