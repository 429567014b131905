#pragma once

#include "walk/platform.h"

#include <chrono>
#include <stdexcept>

namespace wendaro {

class FloatingPointError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class OverflowError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Seconds * 1000 in single precision, rounded half to even into 32 bits.
std::chrono::milliseconds wait_duration(const float& Seconds);

// Blocks for Seconds; fails, without sleeping, when the duration cannot be
// represented.
void Wait(const float& Seconds, Sleeper& sleeper);

} // namespace wendaro
