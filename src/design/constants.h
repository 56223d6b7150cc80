#pragma once

namespace morva {

// PI in 64-bit precision; every product or quotient with PI uses this value
// and is rounded when stored.
inline constexpr double PI = 3.141592653589793;  // 4*atan(1)
// Degrees per radian, rounded to 32 bits.
inline constexpr float DEG = static_cast<float>(180.0 / PI);

}  // namespace morva
