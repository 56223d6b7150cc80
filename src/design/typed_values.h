#pragma once

// Values as the user types them, turned into the units the design record
// holds. Each is rounded to 32 bits as it is stored.
namespace morva {

// KV typed in Hz/V, held in rad/s/V: 2*PI times the typed value.
[[nodiscard]] float KVFromTyped(float hz_per_v);

// The angular 3 dB bandwidth W3 = 2*PI*BW (rad/s) of a bandwidth in Hz.
[[nodiscard]] float AngularBandwidth(float bw_hz);

}  // namespace morva
