#pragma once

#include <Eigen/Core>

#include <cmath>
#include <complex>
#include <iostream>
#include <vector>

namespace tessaro::fft {

// A dense L x K block of scalars (double or complex double), sized at compile
// time and held on the stack, so kernels can make one per voxel. Value (i, j)
// lies at position j * L + i (first extent fastest), which is Eigen's default
// column-major order; the Eigen algebra works on it directly.
template <class T, int L, int K>
class FixedMatrix : public Eigen::Matrix<T, L, K>
{
public:
    using Base = Eigen::Matrix<T, L, K>;

    FixedMatrix()
        : Base(Base::Zero())
    {
    }
    explicit FixedMatrix(const T& value)
        : Base(Base::Constant(value))
    {
    }
    template <class Other>
    FixedMatrix(const Eigen::MatrixBase<Other>& other)
        : Base(other)
    {
    }
    template <class Other>
    FixedMatrix& operator=(const Eigen::MatrixBase<Other>& other)
    {
        Base::operator=(other);
        return *this;
    }

    // Each vector with its first three entries replaced by the leading 3 x 3
    // block times them; further entries stay. Every vector needs three.
    std::vector<std::vector<T>> applyToList(const std::vector<std::vector<T>>& list) const
        requires(L >= 3 && K >= 3)
    {
        std::vector<std::vector<T>> result = list;
        for (std::size_t n = 0; n < list.size(); ++n)
            for (int k = 0; k < 3; ++k) {
                T sum = T(0);
                for (int j = 0; j < 3; ++j)
                    sum += (*this)(k, j) * list[n][j];
                result[n][k] = sum;
            }
        return result;
    }

    // A second-order tensor turned in place, T <- R T R^T, about x or z by
    // the angle (radians); the compound forms take the x-z-x orientation
    // angles, the innermost rotation first.
    void rotateAboutX(double a)
        requires(L == 3 && K == 3 && std::is_same_v<T, double>)
    {
        rotateInPlane(a, 1, 2);
    }
    void rotateAboutZ(double a)
        requires(L == 3 && K == 3 && std::is_same_v<T, double>)
    {
        rotateInPlane(a, 0, 1);
    }
    void rotateZX(double a, double b)
        requires(L == 3 && K == 3 && std::is_same_v<T, double>)
    {
        rotateAboutZ(b);
        rotateAboutX(a);
    }
    void rotateXZX(double a, double b, double c)
        requires(L == 3 && K == 3 && std::is_same_v<T, double>)
    {
        rotateAboutX(c);
        rotateAboutZ(b);
        rotateAboutX(a);
    }

    // The matrix in the linear-algebra library's default layout, a line
    // break, flushed.
    void print() const { std::cout << static_cast<const Base&>(*this) << std::endl; }

    // The points moved by the leading 3 x 3 block: q = A(0:3, 0:3) p.
    std::vector<FixedMatrix<double, 3, 1>> transformPoints(const std::vector<FixedMatrix<double, 3, 1>>& points) const
        requires(L >= 3 && K >= 3 && std::is_same_v<T, double>)
    {
        std::vector<FixedMatrix<double, 3, 1>> moved;
        moved.reserve(points.size());
        const auto block = this->template topLeftCorner<3, 3>();
        for (const auto& p : points)
            moved.emplace_back(block * p);
        return moved;
    }

private:
    // R T R^T for the rotation by a in the plane of axes i and j (i to j).
    void rotateInPlane(double a, int i, int j)
    {
        const double c = std::cos(a), s = std::sin(a);
        Eigen::Matrix3d r = Eigen::Matrix3d::Identity();
        r(i, i) = c;
        r(i, j) = -s;
        r(j, i) = s;
        r(j, j) = c;
        const Eigen::Matrix3d t = *this;
        *this = r * t * r.transpose();
    }
};

using Point3 = FixedMatrix<double, 3, 1>;
using Matrix3x3 = FixedMatrix<double, 3, 3>;
using PackedSymmetric6 = FixedMatrix<double, 21, 1>;
using ComplexVector3 = FixedMatrix<std::complex<double>, 3, 1>;
using ComplexVector4 = FixedMatrix<std::complex<double>, 4, 1>;
using ComplexVoigtVector = FixedMatrix<std::complex<double>, 6, 1>;
using ComplexPackedSymmetric6 = FixedMatrix<std::complex<double>, 21, 1>;

}  // namespace tessaro::fft
