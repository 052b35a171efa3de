#pragma once

#include "core/Error.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tarvik {

// One index range of an array, both ends included.
struct IndexRange
{
    int lower = 0;
    int upper = -1;

    int size() const { return upper - lower + 1; }
    bool contains(int i) const { return i >= lower && i <= upper; }
};

// An array whose indices run over given ranges (years 1995..2010, investments 1..IC), held
// in one block, row-major. Every access is checked: an index outside its range throws the
// index failure, which the engine's runs rely on (a unit whose years miss the current year
// must fail exactly where that year is looked up). An array that was never dimensioned
// fails on every access.
template <typename T, std::size_t Rank> class OffsetArray
{
public:
    using Ranges = std::array<IndexRange, Rank>;

    OffsetArray() = default;

    // Re-creates the array over `ranges`, every element T{} (zero). A range whose upper end
    // lies below its lower end fails with the index failure and leaves the array as it was.
    void redim(const Ranges &ranges)
    {
        std::size_t n = 1;
        for (const IndexRange &r : ranges) {
            if (r.upper < r.lower)
                throw EngineError(Error::indexOutOfRange());
            n *= std::size_t(r.size());
        }
        m_ranges = ranges;
        m_data.assign(n, T{});
        m_dimensioned = true;
        setStrides();
    }
    template <typename... R> void redim(R... ranges)
    {
        static_assert(sizeof...(R) == Rank);
        redim(Ranges{IndexRange(ranges)...});
    }
    // Back to the never-dimensioned state.
    void clear()
    {
        m_data.clear();
        m_dimensioned = false;
        m_ranges = {};
        setStrides();
    }

    bool isDimensioned() const { return m_dimensioned; }
    IndexRange range(std::size_t dimension = 0) const { return m_ranges.at(dimension); }
    int lower(std::size_t dimension = 0) const { return m_ranges.at(dimension).lower; }
    int upper(std::size_t dimension = 0) const { return m_ranges.at(dimension).upper; }

    template <typename... I> bool contains(I... index) const
    {
        static_assert(sizeof...(I) == Rank);
        if (!m_dimensioned)
            return false;
        const std::array<int, Rank> idx{int(index)...};
        for (std::size_t d = 0; d < Rank; ++d)
            if (!m_ranges[d].contains(idx[d]))
                return false;
        return true;
    }

    template <typename... I> T &operator()(I... index) { return m_data[offset({int(index)...})]; }
    template <typename... I> const T &operator()(I... index) const { return m_data[offset({int(index)...})]; }

    // The elements in storage order; for a one-dimensional series, its values in index
    // order (what the NPV and IRR helpers take).
    std::span<const T> values() const { return m_data; }
    std::span<T> values() { return m_data; }

    friend bool operator==(const OffsetArray &a, const OffsetArray &b)
    {
        return a.m_dimensioned == b.m_dimensioned && a.m_data == b.m_data && (!a.m_dimensioned || a.sameRanges(b));
    }

private:
    bool sameRanges(const OffsetArray &b) const
    {
        for (std::size_t d = 0; d < Rank; ++d)
            if (m_ranges[d].lower != b.m_ranges[d].lower || m_ranges[d].upper != b.m_ranges[d].upper)
                return false;
        return true;
    }

    // The lower ends, extents and strides of the indices, set by redim() and clear(): an
    // array never dimensioned has extent 0 everywhere, so that every access fails.
    void setStrides()
    {
        std::size_t stride = 1;
        for (std::size_t d = Rank; d-- > 0;) {
            m_lower[d] = m_ranges[d].lower;
            m_extent[d] = m_dimensioned ? unsigned(m_ranges[d].size()) : 0u;
            m_stride[d] = stride;
            stride *= m_extent[d];
        }
    }

    std::size_t offset(const std::array<int, Rank> &idx) const
    {
        std::size_t at = 0;
        for (std::size_t d = 0; d < Rank; ++d) {
            // One unsigned comparison for both ends; the difference is taken in 64 bits, so
            // that no index and no lower end can overflow it.
            const auto k = std::uint64_t(std::int64_t(idx[d]) - std::int64_t(m_lower[d]));
            if (k >= m_extent[d])
                throw EngineError(Error::indexOutOfRange());
            at += std::size_t(k) * m_stride[d];
        }
        return at;
    }

    Ranges m_ranges{};
    std::vector<T> m_data;
    bool m_dimensioned = false;
    std::array<int, Rank> m_lower{};
    std::array<std::uint64_t, Rank> m_extent{};
    std::array<std::size_t, Rank> m_stride{};
};

} // namespace tarvik
