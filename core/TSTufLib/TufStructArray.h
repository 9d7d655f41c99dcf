#pragma once

#include "core/TSTufLib/TufConvert.h"
#include "core/settings/Vec3.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tessaro {

// Describes an array of records in memory as named, typed columns at byte
// offsets, each with a unit, a mandatory flag and the type it has on the other
// side of a conversion. The records themselves are not owned: setData points
// at them. Used by one thread at a time.
class TufStructArray
{
public:
    struct Field
    {
        std::uint64_t type = 0;
        std::uint64_t targetType = 0;
        std::uint64_t size = 0;
        std::uint64_t structOffset = 0;
        std::string name;
        std::string unit;
        bool mandatory = true;

        void print() const;
    };

    // References to fields of one struct array, so that flags can be set on
    // newly added fields in the same expression. Owns nothing and must not
    // outlive the struct array.
    class FieldList
    {
    public:
        FieldList() = default;
        explicit FieldList(std::vector<Field*> fields) : m_fields(std::move(fields)) {}

        // The list refers to the fields; changing them leaves the list as it is.
        FieldList setMandatory(bool on) const;
        FieldList setTargetType(std::uint64_t typeIndex) const;
        template <typename T>
        FieldList setTargetType() const
        {
            return setTargetType(TufConvert::typeIndexOf<T>());
        }
        FieldList shiftOffsets(std::uint64_t bytes) const;

        std::size_t size() const { return m_fields.size(); }
        Field& operator[](std::size_t i) const { return *m_fields[i]; }
        void append(const FieldList& other);

    private:
        std::vector<Field*> m_fields;
    };

    // structSize 0: packed, the sum of the field sizes.
    explicit TufStructArray(std::uint64_t structSize = 0);
    TufStructArray(const TufStructArray& other);
    TufStructArray& operator=(const TufStructArray& other);
    TufStructArray(TufStructArray&&) noexcept = default;
    TufStructArray& operator=(TufStructArray&&) noexcept = default;
    ~TufStructArray();

    // Throws on a duplicate name; the struct array is then unchanged.
    Field& addField_internal(std::uint64_t structOffset, const std::string& name, const std::string& unit,
                             std::uint64_t typeIndex);

    // A member of a record: offset and element type follow from the member.
    template <typename Record, typename Member>
    FieldList addField(const Record& record, const Member& member, const std::string& name,
                       const std::string& unit)
    {
        const std::uint64_t offset = memberOffset(record, member);
        if constexpr (isDoubleTriple<Member>()) {
            return addTriple(offset, name, unit);
        } else {
            return FieldList({&addField_internal(offset, name, unit, TufConvert::typeIndexOf<Member>())});
        }
    }
    template <typename T>
    FieldList addField(std::uint64_t structOffset, const std::string& name, const std::string& unit)
    {
        return FieldList({&addField_internal(structOffset, name, unit, TufConvert::typeIndexOf<T>())});
    }
    // Placed at the end of the fields added so far.
    template <typename T>
    FieldList addField(const std::string& name, const std::string& unit)
    {
        return addField<T>(_nextOffset, name, unit);
    }
    // By element type name, placed at the end: how the file side is built.
    FieldList addField(const std::string& name, const std::string& unit, const std::string& typeName);

    void setData(void* data) { _data = data; }
    void* getData() const { return _data; }
    std::uint64_t getStructSize() const;
    std::size_t fieldCount() const { return _fields.size(); }
    const Field& field(std::size_t i) const { return *_fields[i]; }
    Field& field(std::size_t i) { return *_fields[i]; }

    std::vector<std::string> getFieldNames() const;
    std::vector<std::string> getTypeNames() const;
    std::vector<std::string> getUnits() const;

    // The file side: each own field with type and target type swapped, packed
    // at the target's next offset.
    void appendFileFieldsTo(TufStructArray& target) const;
    std::vector<TufStructArray> makeFileColumns() const;
    void addFileField(const Field& field);

    void checkIfMandatoryFieldsArePresent(const std::vector<TufStructArray>& arrays) const;
    // Converts count records, column by column, matched by name; units must be
    // equal. firstSrc and firstDst are record indices.
    void convertTo(const TufStructArray& dst, std::uint64_t count, std::uint64_t firstSrc,
                   std::uint64_t firstDst) const;

private:
    template <typename Member>
    static constexpr bool isDoubleTriple()
    {
        return std::is_same_v<Member, Vec3<double>> || std::is_same_v<Member, std::array<double, 3>>
               || std::is_same_v<Member, double[3]>;
    }
    template <typename Record, typename Member>
    static std::uint64_t memberOffset(const Record& record, const Member& member)
    {
        return static_cast<std::uint64_t>(reinterpret_cast<const unsigned char*>(&member)
                                          - reinterpret_cast<const unsigned char*>(&record));
    }
    FieldList addTriple(std::uint64_t offset, const std::string& name, const std::string& unit);

    std::vector<std::unique_ptr<Field>> _fields;
    std::uint64_t _structSize = 0;
    std::uint64_t _nextOffset = 0;
    void* _data = nullptr;
};

}  // namespace tessaro
