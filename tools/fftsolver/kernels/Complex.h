#pragma once

#include <complex>
#include <type_traits>

namespace tessaro::fft {

// Complex number with integer parts, in the part type's own arithmetic:
// every result is reduced to the part type (modulo 2^8 or 2^64), division
// truncates toward zero. std::complex is not defined for integer parts.
template <typename P>
struct IntegerComplex
{
    static_assert(std::is_integral_v<P>);
    P re{};
    P im{};

    IntegerComplex() = default;
    IntegerComplex(P real, P imaginary = P{})
        : re(real)
        , im(imaginary)
    {
    }

    P real() const { return re; }
    P imag() const { return im; }

    friend IntegerComplex operator+(const IntegerComplex& a, const IntegerComplex& b)
    {
        return {P(a.re + b.re), P(a.im + b.im)};
    }
    friend IntegerComplex operator-(const IntegerComplex& a, const IntegerComplex& b)
    {
        return {P(a.re - b.re), P(a.im - b.im)};
    }
    // (a + ib)(c + id) = (ac − bd) + i(ad + bc)
    friend IntegerComplex operator*(const IntegerComplex& x, const IntegerComplex& y)
    {
        const P ac = P(x.re * y.re), bd = P(x.im * y.im), ad = P(x.re * y.im), bc = P(x.im * y.re);
        return {P(ac - bd), P(ad + bc)};
    }
    // ((ac + bd) + i(bc − ad)) / (c² + d²), each intermediate reduced to P.
    friend IntegerComplex operator/(const IntegerComplex& x, const IntegerComplex& y)
    {
        const P ac = P(x.re * y.re), bd = P(x.im * y.im), ad = P(x.re * y.im), bc = P(x.im * y.re);
        const P modulus = P(P(y.re * y.re) + P(y.im * y.im));
        return {P(P(ac + bd) / modulus), P(P(bc - ad) / modulus)};
    }
    friend bool operator==(const IntegerComplex&, const IntegerComplex&) = default;
};

namespace detail {
template <typename P>
struct ComplexOf
{
    using type = IntegerComplex<P>;
};
// GCC's complex double product and quotient follow the C rules: Smith's
// scaled quotient and the recovery of infinities from a NaN + iNaN result.
template <>
struct ComplexOf<double>
{
    using type = std::complex<double>;
};
}  // namespace detail

// The complex element type of the containers: std::complex<double> for
// double parts, IntegerComplex for unsigned char, char and unsigned long long.
template <typename P>
using Complex = typename detail::ComplexOf<P>::type;

}  // namespace tessaro::fft
