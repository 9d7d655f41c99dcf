#pragma once

#include <iosfwd>
#include <memory>

namespace tessaro {

// Dense vector of doubles. A size mismatch never throws: the operation prints
// a fixed message to standard error and leaves its target unchanged, since
// callers are expected to pass consistent sizes.
class VectorX
{
public:
    VectorX() = default;
    explicit VectorX(int n);
    VectorX(const VectorX& other);
    VectorX(VectorX&& other) noexcept;
    ~VectorX() = default;

    // Copies the elements; lengths must agree, the storage is kept. There is
    // no move assignment on purpose, so a temporary goes through the same test.
    VectorX& operator=(const VectorX& other);

    // Frees the old storage; n zeros, or no storage at all for n = 0.
    void resize(int n);
    int size() const { return m_size; }

    double& operator[](int i) { return m_data[i]; }
    const double& operator[](int i) const { return m_data[i]; }

    void setZero();
    // Copies size() doubles from p.
    void assign(const double* p);

    VectorX& operator+=(const VectorX& w);
    VectorX& operator-=(const VectorX& w);
    VectorX& operator*=(double x);
    VectorX& operator/=(double x);

private:
    std::unique_ptr<double[]> m_data;  // null when the vector has no storage
    int m_size = 0;
};

VectorX operator+(const VectorX& v, const VectorX& w);
VectorX operator-(const VectorX& v, const VectorX& w);
VectorX operator*(const VectorX& v, double x);
VectorX operator*(double x, const VectorX& v);

// Sum of v_i * w_i in increasing i; 0 (with a message) when the lengths differ.
double dot(const VectorX& v, const VectorX& w);

// "( 1 , 2.5 )" and a line end, in the stream's current number format.
std::ostream& operator<<(std::ostream& os, const VectorX& v);

}  // namespace tessaro
