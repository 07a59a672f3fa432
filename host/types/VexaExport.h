#pragma once

// Symbols of the host's utility library that other modules link against.
#define VEXAUTIL_API __attribute__((visibility("default")))
