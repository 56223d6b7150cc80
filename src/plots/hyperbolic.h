#pragma once

// Hyperbolic sine and cosine as the step response uses them: a 64-bit
// argument and a 32-bit result, each formed as (e^x +- e^-x) / 2 with the
// checked exponential. An argument above 88 is first replaced by 88.0296f,
// so every argument from -88.72 up gives a finite result, 8.506e37 for any
// argument above 88. The clamp is on that side only: below -88.7228
// (-ln FLT_MAX) e^-x is too large for a float and raises error 6. The step
// response never passes a negative argument.
namespace morva {

float HypCos(double x);
float HypSin(double x);

}  // namespace morva
