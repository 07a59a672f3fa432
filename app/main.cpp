#include "Cli.h"

#include <iostream>

int main(int argc, char** argv)
{
    return RunQzhost(argc, argv, std::cout, std::cerr);
}
