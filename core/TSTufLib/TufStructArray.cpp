/*
 * Describes the columns of a record and converts records between two such descriptions, matched by
 * field name. New fields go through addField_internal(), which keeps names unique and tracks the
 * next packed offset. The file side is derived from the memory side by addFileField(), which swaps
 * the two types. convertTo() needs setData() to have been called on both arrays; the memory behind
 * them stays the caller's.
 */
#include "core/TSTufLib/TufStructArray.h"

#include <cstdio>
#include <set>
#include <stdexcept>

namespace tessaro {

void TufStructArray::Field::print() const
{
    std::printf("Field: name=%s type=%s(size %d) targetType=%s structOffset=%d unit=%s mandatory=%s (addr=%p)\n",
                name.c_str(), TufConvert::getTypeName(type), static_cast<int>(size),
                TufConvert::getTypeName(targetType), static_cast<int>(structOffset), unit.c_str(),
                mandatory ? "true" : "false", static_cast<const void*>(this));
}

TufStructArray::FieldList TufStructArray::FieldList::setMandatory(bool on) const
{
    for (Field* f : m_fields)
        f->mandatory = on;
    return *this;
}

TufStructArray::FieldList TufStructArray::FieldList::setTargetType(std::uint64_t typeIndex) const
{
    TufConvert::getTypeSize(typeIndex);  // rejects an index outside the table
    for (Field* f : m_fields)
        f->targetType = typeIndex;
    return *this;
}

// Moves the fields only. The struct size and the next automatic offset stay as they were, so a
// packed array with one 8-byte field shifted by 16 still has a stride of 8; a shifted layout needs
// an explicit struct size.
TufStructArray::FieldList TufStructArray::FieldList::shiftOffsets(std::uint64_t bytes) const
{
    for (Field* f : m_fields)
        f->structOffset += bytes;
    return *this;
}

void TufStructArray::FieldList::append(const FieldList& other)
{
    m_fields.insert(m_fields.end(), other.m_fields.begin(), other.m_fields.end());
}

TufStructArray::TufStructArray(std::uint64_t structSize) : _structSize(structSize) {}

// The fields are cloned, so a FieldList taken from the other array keeps referring to that one.
// The data pointer is copied as it is: both arrays then describe the same records.
TufStructArray::TufStructArray(const TufStructArray& other)
    : _structSize(other._structSize), _nextOffset(other._nextOffset), _data(other._data)
{
    _fields.reserve(other._fields.size());
    for (const auto& f : other._fields)
        _fields.push_back(std::make_unique<Field>(*f));
}

TufStructArray& TufStructArray::operator=(const TufStructArray& other)
{
    // The clone is complete before anything is replaced, so an exception while copying leaves this
    // array unchanged. Afterwards the old fields are gone, and a FieldList that referred to them
    // must not be used.
    if (this != &other) {
        TufStructArray copy(other);
        *this = std::move(copy);
    }
    return *this;
}

TufStructArray::~TufStructArray() = default;

// The next automatic offset grows by the field's size wherever the field is placed. An 8-byte
// field put at offset 16 of an empty array leaves it at 8, not 24, so automatic placement after
// explicit offsets fits only if those were packed from 0.
TufStructArray::Field& TufStructArray::addField_internal(std::uint64_t structOffset, const std::string& name,
                                                         const std::string& unit, std::uint64_t typeIndex)
{
    for (const auto& f : _fields) {
        if (f->name == name)
            throw std::runtime_error("TufStructArray::addField_internal(): Duplicate field '" + name + "'!");
    }
    // Filled in completely before it joins the list, so a type index that getTypeSize() refuses
    // leaves the array unchanged.
    auto field = std::make_unique<Field>();
    field->type = typeIndex;
    field->targetType = typeIndex;
    field->size = TufConvert::getTypeSize(typeIndex);
    field->structOffset = structOffset;
    field->name = name;
    field->unit = unit;
    field->mandatory = true;
    _fields.push_back(std::move(field));
    // Also for explicit offsets: the next automatic field follows all sizes so far.
    _nextOffset += _fields.back()->size;
    // The reference outlives later additions: growing the vector moves the pointers, not the
    // fields they own.
    return *_fields.back();
}

TufStructArray::FieldList TufStructArray::addField(const std::string& name, const std::string& unit,
                                                   const std::string& typeName)
{
    const std::uint64_t type = TufConvert::getTypeIdx(typeName);
    return FieldList({&addField_internal(_nextOffset, name, unit, type)});
}

TufStructArray::FieldList TufStructArray::addTriple(std::uint64_t offset, const std::string& name,
                                                    const std::string& unit)
{
    // A name that exists already must leave the struct array unchanged, so all
    // three names are checked before the first field is added.
    for (const char* axis : {"X", "Y", "Z"}) {
        for (const auto& f : _fields) {
            if (f->name == name + axis)
                throw std::runtime_error("TufStructArray::addField_internal(): Duplicate field '" + name + axis
                                         + "'!");
        }
    }
    FieldList list;
    // With the name P and offset 24, this adds PX at 24, PY at 32 and PZ at 40, one double apart.
    list.append(addField<double>(offset, name + "X", unit));
    list.append(addField<double>(offset + 8, name + "Y", unit));
    list.append(addField<double>(offset + 16, name + "Z", unit));
    return list;
}

std::uint64_t TufStructArray::getStructSize() const
{
    // An explicit size covers padding: a record of a double and a float usually takes 16 bytes,
    // though its fields sum to 12, and the stride must be 16. A packed array without fields gives
    // 0.
    if (_structSize != 0)
        return _structSize;
    std::uint64_t sum = 0;
    for (const auto& f : _fields)
        sum += f->size;
    return sum;
}

std::vector<std::string> TufStructArray::getFieldNames() const
{
    std::vector<std::string> names;
    for (const auto& f : _fields)
        names.push_back(f->name);
    return names;
}

std::vector<std::string> TufStructArray::getTypeNames() const
{
    std::vector<std::string> names;
    for (const auto& f : _fields)
        names.emplace_back(TufConvert::getTypeName(f->type));
    return names;
}

std::vector<std::string> TufStructArray::getUnits() const
{
    std::vector<std::string> units;
    for (const auto& f : _fields)
        units.push_back(f->unit);
    return units;
}

void TufStructArray::addFileField(const Field& own)
{
    // A column that is double in memory with target type float becomes a 4-byte float field here,
    // with double as its target. The offset is the packed one, so gaps between the memory fields
    // do not reach the file.
    Field& f = addField_internal(_nextOffset, own.name, own.unit, own.targetType);
    f.targetType = own.type;
    f.mandatory = own.mandatory;
}

// A name that the target already holds throws part-way, and the fields added before it stay in the
// target.
void TufStructArray::appendFileFieldsTo(TufStructArray& target) const
{
    for (const auto& f : _fields)
        target.addFileField(*f);
}

std::vector<TufStructArray> TufStructArray::makeFileColumns() const
{
    std::vector<TufStructArray> columns;
    columns.reserve(_fields.size());
    for (const auto& f : _fields) {
        columns.emplace_back(0);
        columns.back().addFileField(*f);
    }
    return columns;
}

void TufStructArray::checkIfMandatoryFieldsArePresent(const std::vector<TufStructArray>& arrays) const
{
    // Collects all missing names, sorted, so that one message reports them together. Only names
    // count here; differing units are found later by convertTo().
    std::set<std::string> missing;
    for (const auto& f : _fields) {
        if (f->mandatory)
            missing.insert(f->name);
    }
    for (const TufStructArray& a : arrays) {
        for (const auto& f : a._fields)
            missing.erase(f->name);
    }
    if (missing.empty())
        return;
    std::string message = "TufStructArray::checkIfMandatoryFieldsArePresent(): Missing mandatory fields: ";
    for (const std::string& name : missing)
        message += name + " ";
    message += "!";
    throw std::runtime_error(message);
}

void TufStructArray::convertTo(const TufStructArray& dst, std::uint64_t count, std::uint64_t firstSrc,
                               std::uint64_t firstDst) const
{
    if (!_data || !dst._data)
        throw std::runtime_error("TufStructArray::convertTo(): Source or destination pointer is NULL!");

    // All pairs are matched and their units compared before anything is written.
    std::vector<std::pair<const Field*, const Field*>> pairs;
    for (const auto& s : _fields) {
        const Field* partner = nullptr;
        for (const auto& d : dst._fields) {
            if (d->name == s->name) {
                partner = d.get();
                break;
            }
        }
        // Skipped, not refused, so that several arrays can each take their own part of one record.
        // Destination fields without a source keep their bytes.
        if (!partner)
            continue;
        if (partner->unit != s->unit)
            throw std::runtime_error("TufStructArray::convertTo(): Unit mismatch in column " + s->name + " : "
                                     + s->unit + " != " + partner->unit);
        pairs.emplace_back(s.get(), partner);
    }

    const std::uint64_t srcStride = getStructSize();
    const std::uint64_t dstStride = dst.getStructSize();
    // The first indices count records, not bytes: with a stride of 24 and firstSrc 2, a field at
    // offset 8 is read from byte 56 on.
    const auto* srcBase = static_cast<const unsigned char*>(_data) + firstSrc * srcStride;
    auto* dstBase = static_cast<unsigned char*>(dst._data) + firstDst * dstStride;
    for (const auto& [s, d] : pairs) {
        // One routine per column, chosen once: no dispatch per value.
        const TufConvert::ConvertFunction convert = TufConvert::getConvertFunction(s->type, d->type);
        convert(srcBase + s->structOffset, srcStride, dstBase + d->structOffset, dstStride, count);
    }
}

}  // namespace tessaro
