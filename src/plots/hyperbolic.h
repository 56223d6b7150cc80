#pragma once

// Hyperbolic sine and cosine as the step response uses them: a 64-bit
// argument and a 32-bit result. An argument above 88 is replaced by
// 88.0296f first, so the result stays within single precision; a caller may
// rely on a finite result for every argument up to 88 and above it.
namespace morva {

float HypCos(double x);
float HypSin(double x);

}  // namespace morva
