#pragma once

// The constants the Eshelby integrals and the estimates share, written out
// to double precision once.
namespace tessaro::fft::detail {

// 4 pi / 3: the volume of the unit sphere.
inline constexpr double kFourPiThirds = 4.1887902047863905;

}  // namespace tessaro::fft::detail
