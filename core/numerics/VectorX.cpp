/*
 * Implements a vector that owns its storage and whose length only construction, resize or being
 * moved from changes. Assignment and the in-place operators compare lengths first and refuse a
 * mismatch, and the binary operators are built on them by working on a copy.
 */
#include "core/numerics/VectorX.h"

#include <algorithm>
#include <iostream>

namespace tessaro {

VectorX::VectorX(int n)
{
    resize(n);
}

VectorX::VectorX(const VectorX& other)
{
    // The new vector is still empty, so it must be given its length here; assignment would refuse
    // the copy.
    resize(other.m_size);
    std::copy_n(other.m_data.get(), m_size, m_data.get());
}

VectorX::VectorX(VectorX&& other) noexcept
    : m_data(std::move(other.m_data)), m_size(other.m_size)
{
    // The moved-from vector has lost its storage, so its size must drop to 0 to keep element loops
    // off the null pointer.
    other.m_size = 0;
}

VectorX& VectorX::operator=(const VectorX& other)
{
    if (other.m_size != m_size) {
        std::cerr << "Gleichsetzen: Dimension ungleich\n";
        return *this;
    }
    if (this != &other)
        std::copy_n(other.m_data.get(), m_size, m_data.get());
    return *this;
}

void VectorX::resize(int n)
{
    // The vector is made empty before allocating, so it stays consistent if new throws. A negative
    // n also ends here as an empty vector.
    m_data.reset();
    m_size = 0;
    if (n > 0) {
        m_data.reset(new double[n]());
        m_size = n;
    }
}

void VectorX::setZero()
{
    std::fill_n(m_data.get(), m_size, 0.0);
}

void VectorX::assign(const double* p)
{
    std::copy_n(p, m_size, m_data.get());
}

VectorX& VectorX::operator+=(const VectorX& w)
{
    if (w.m_size != m_size) {
        std::cerr << "Vektoraddition: Dimension ungleich\n";
        return *this;
    }
    for (int i = 0; i < m_size; ++i)
        m_data[i] += w.m_data[i];
    return *this;
}

VectorX& VectorX::operator-=(const VectorX& w)
{
    if (w.m_size != m_size) {
        std::cerr << "Vektorsubtraktion: Dimension ungleich\n";
        return *this;
    }
    for (int i = 0; i < m_size; ++i)
        m_data[i] -= w.m_data[i];
    return *this;
}

VectorX& VectorX::operator*=(double x)
{
    for (int i = 0; i < m_size; ++i)
        m_data[i] *= x;
    return *this;
}

VectorX& VectorX::operator/=(double x)
{
    // A true division: x * (1/x) would round differently.
    for (int i = 0; i < m_size; ++i)
        m_data[i] /= x;
    return *this;
}

VectorX operator+(const VectorX& v, const VectorX& w)
{
    // The result has the length of v; if w differs in length, += reports it and the result stays a
    // plain copy of v.
    VectorX result(v);
    result += w;
    return result;
}

VectorX operator-(const VectorX& v, const VectorX& w)
{
    VectorX result(v);
    result -= w;
    return result;
}

VectorX operator*(const VectorX& v, double x)
{
    VectorX result(v);
    result *= x;
    return result;
}

VectorX operator*(double x, const VectorX& v)
{
    return v * x;
}

double dot(const VectorX& v, const VectorX& w)
{
    if (v.size() != w.size()) {
        std::cerr << "Skalarprodukt: Dimension ungleich\n";
        return 0.0;
    }
    double sum = 0.0;
    for (int i = 0; i < v.size(); ++i)
        sum += v[i] * w[i];
    return sum;
}

std::ostream& operator<<(std::ostream& os, const VectorX& v)
{
    os << "( ";
    for (int i = 0; i < v.size(); ++i) {
        os << v[i];
        os << (i + 1 < v.size() ? " , " : " ");
    }
    return os << ")\n";
}

}  // namespace tessaro
