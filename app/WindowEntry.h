#pragma once

#include "Cli.h"

// The editing window's command, from the window's own library; null in a build without it.
ViewRunner WindowRunner();
