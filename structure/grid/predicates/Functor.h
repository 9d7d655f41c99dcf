#pragma once

namespace tessaro {

// A yes/no question about one voxel value. Grid algorithms (distance maps,
// dilations, flood fills) take one instead of a hard-wired test; all worker
// threads of an operation share one instance, so test() is const and touches
// no mutable state.
template <class T>
class Functor
{
public:
    virtual ~Functor() = default;
    virtual bool test(T value) const = 0;

protected:
    Functor() = default;
    Functor(const Functor&) = default;
    Functor& operator=(const Functor&) = default;
};

// The comparison values come in as int and are kept with the width of the
// voxel type, so a 32-bit threshold above INT_MAX round-trips through int.

template <class T = unsigned char>
class Equals final : public Functor<T>
{
public:
    explicit Equals(int value) : m_value(static_cast<T>(value)) {}
    bool test(T value) const override { return value == m_value; }

private:
    T m_value;
};

template <class T = short>
class UnEqual final : public Functor<T>
{
public:
    explicit UnEqual(int value) : m_value(static_cast<T>(value)) {}
    bool test(T value) const override { return value != m_value; }

private:
    T m_value;
};

// Strict and unsigned for the 32-bit instance: with the largest value as
// threshold nothing is selected.
template <class T = unsigned int>
class GreaterThan final : public Functor<T>
{
public:
    explicit GreaterThan(int threshold) : m_threshold(static_cast<T>(threshold)) {}
    bool test(T value) const override { return value > m_threshold; }

private:
    T m_threshold;
};

template <class T = unsigned char>
class NonZero final : public Functor<T>
{
public:
    bool test(T value) const override { return value != 0; }
};

template <class T = unsigned char>
class Zero final : public Functor<T>
{
public:
    bool test(T value) const override { return value == 0; }
};

// Selects the material IDs whose pore flag is clear, i.e. everything that is
// not pore space. The 16 flags are copied, so the caller's table may go away.
class IsPore final : public Functor<unsigned char>
{
public:
    static constexpr int MaterialCount = 16;

    explicit IsPore(const unsigned char (&poreFlags)[MaterialCount]);

    // Values are material IDs 0..15; a larger one is masked to its low four
    // bits rather than read from outside the table.
    bool test(unsigned char value) const override;

private:
    unsigned char m_poreFlags[MaterialCount];
};

extern template class Functor<unsigned char>;
extern template class Functor<short>;
extern template class Functor<unsigned int>;
extern template class Equals<unsigned char>;
extern template class UnEqual<short>;
extern template class UnEqual<unsigned char>;
extern template class GreaterThan<unsigned int>;
extern template class NonZero<unsigned char>;
extern template class NonZero<unsigned int>;
extern template class Zero<unsigned char>;

}  // namespace tessaro
