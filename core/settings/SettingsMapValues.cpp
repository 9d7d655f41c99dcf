/*
 * Turns the text held in the settings tree into typed values and typed values back into text. A
 * read goes from the key to its node, takes the node's text and parses it; a missing key or
 * unreadable text records an error message and yields zero, false or an empty result instead of
 * stopping. Writes run the other way: the typed setters only format text and hand it to the string
 * setter, the one place here that changes the tree. Number lists share a small syntax of commas,
 * colon ranges and a marker for the empty list, so the two directions must be changed together.
 */
#include "core/settings/SettingsMap.h"

#include "core/TSUtilityLib/Logger.h"

#include <cmath>

namespace tessaro {

namespace {

// A range that would expand to more elements than this is taken as a typing
// error rather than allocated.
constexpr std::int64_t maxRangeCount = 10'000'000;

// Marker stored for an empty vector. The bool and number vector getters compare against it before
// splitting; otherwise the word itself would be parsed as one failed element.
const QString& noneText()
{
    static const QString text = QStringLiteral("NONE");
    return text;
}

// The ending supplies the quote that closes the key, so text 'abc' and key 'n' with intEnding
// give: Value 'abc' of key 'n' is not an integer value.
QString conversionMessage(const QString& text, const QString& key, const char* ending)
{
    return QStringLiteral("Value '") + text + QStringLiteral("' of key '") + key
           + QLatin1String(ending);
}

constexpr const char* boolEnding = "' is not a boolean value.";
constexpr const char* intEnding = "' is not an integer value.";
constexpr const char* uintEnding = "' is not an unsigned integer value.";
constexpr const char* ulongEnding = "' is not an unsigned long integer value.";
constexpr const char* ulonglongEnding = "' is not an unsigned long long integer value.";
constexpr const char* doubleEnding = "' is not a double value.";

// Start, step and end of a range part 'start', 'start:end' or
// 'start:step:end' (further pieces are ignored; a lone start ends at 0).
struct RangePieces
{
    QString start;
    // Stays null when the text has no such piece. The callers test isNull to choose the default
    // step 1 or the default end 0, which works because split drops empty pieces, so a piece that
    // is present is not null.
    QString step;
    QString end;
    // False only if nothing but colons was given, as in ':'.
    bool valid = false;
};

// The meaning of the second piece depends on the count: '2:8' is start 2 and end 8, while '2:3:8'
// is start 2, step 3 and end 8. Empty pieces are dropped before counting, so '5:' is a lone start.
RangePieces splitRange(const QString& part)
{
    const QStringList pieces = part.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    RangePieces range;
    if (pieces.isEmpty())
        return range;
    range.valid = true;
    range.start = pieces[0];
    if (pieces.size() == 2) {
        range.end = pieces[1];
    } else if (pieces.size() >= 3) {
        range.step = pieces[1];
        range.end = pieces[2];
    }
    return range;
}

// Expands an integer range into out. Start and end are converted like the
// vector's elements, the step by convertStep; count = (end - start) / step + 1
// with truncation toward zero, and a count below 1 gives the start alone.
template <typename T, typename ConvertElement, typename ConvertStep>
void appendIntegerRange(SettingsMap& map, const QString& part, const QString& key, const char* ending,
                        ConvertElement convertElement, ConvertStep convertStep, std::vector<T>& out)
{
    // A rejected range still appends a single 0, so it keeps one place in the result, as a failed
    // plain element does.
    const RangePieces range = splitRange(part);
    if (!range.valid) {
        map.addError(conversionMessage(part, key, ending));
        out.push_back(0);
        return;
    }
    // A start or end that fails to convert has recorded its own error and goes on as 0. With the
    // default end 0, '-3:' gives -3, -2, -1, 0, while '5:' gives only 5.
    const T start = convertElement(range.start);
    const T end = range.end.isNull() ? T(0) : convertElement(range.end);
    // The literal 1 is cast to the type convertStep returns, so both branches agree and the step
    // keeps its own signedness, which may differ from T.
    const auto step = range.step.isNull() ? decltype(convertStep(range.step))(1) : convertStep(range.step);
    // Must come before the divisions below. A step that failed to convert is also 0 and ends here,
    // adding a second message about the whole part.
    if (step == 0) {
        map.addError(conversionMessage(part, key, ending));
        out.push_back(0);
        return;
    }

    std::int64_t count = 0;
    // The quotient is capped before the cast to a signed type, so a huge span cannot overflow. A
    // capped quotient becomes maxRangeCount + 1 and is rejected by the check below.
    if constexpr (std::is_same_v<T, std::uint64_t>) {
        // An unsigned step: an end below the start leaves the start alone.
        count = end >= start ? std::int64_t(std::min<std::uint64_t>((end - start) / step, maxRangeCount)) + 1
                             : 0;
    } else {
        // 32-bit elements: the difference is exact in 64 bits.
        count = (std::int64_t(end) - std::int64_t(start)) / std::int64_t(step) + 1;
    }
    if (count > maxRangeCount) {
        map.addError(conversionMessage(part, key, ending));
        out.push_back(0);
        return;
    }
    if (count < 1) {
        out.push_back(start);
        return;
    }
    // Values are computed from the index, not by repeated adding. The last one never passes the
    // end, so the cast back to T loses nothing.
    for (std::int64_t i = 0; i < count; ++i) {
        if constexpr (std::is_same_v<T, std::uint64_t>)
            out.push_back(start + std::uint64_t(i) * step);
        else
            out.push_back(T(std::int64_t(start) + i * std::int64_t(step)));
    }
}

// A node's value is kept as the name of an entry with id 0, while other ids lead to child nodes. A
// node without such an entry gives a null string.
QString nodeValueText(const SettingsMap::Node& node)
{
    for (const auto& [name, id] : node.right) {
        if (id == 0)
            return name;
    }
    return QString();
}

// For integer elements only: the 10 is the number base, but with a double the same argument
// position would mean the format character.
template <typename Container>
QString joinNumbers(const Container& values)
{
    if (values.empty())
        return noneText();
    QStringList parts;
    parts.reserve(qsizetype(values.size()));
    for (const auto& v : values)
        parts.append(QString::number(v, 10));
    return parts.join(QLatin1Char(','));
}

}  // namespace

// --- lookup ---

QString SettingsMap::valueText(const QString& key, bool& found)
{
    // Two failures are told apart: the path up to the last name cannot be resolved, or the parent
    // exists but lacks that name. Both record an error and leave found false, so callers need not
    // report a missing key again.
    found = false;
    QString last;
    QStringList path;
    const Node* parent = resolvePrefix(key, last, path);
    if (parent == nullptr) {
        addError(QStringLiteral("Prefix of '") + key + QStringLiteral("' not found."));
        return QString();
    }
    const auto it = parent->right.find(last);
    // An id of 0 marks value text, not a child. If the parent holds the value '5', asking for a
    // child named '5' must therefore fail.
    if (it != parent->right.end() && it->second != 0) {
        found = true;
        // found means that the node exists, not that it has a value; a pure block gives found with
        // an empty text.
        return nodeValueText(*nodeById(it->second));
    }
    const QString prefix = path.join(QLatin1Char(':'));
    addError(QStringLiteral("Key '") + (prefix.isEmpty() ? QString() : prefix + QLatin1Char(':')) + last
             + QStringLiteral("' not found."));
    return QString();
}

bool SettingsMap::contains(const QString& key) const
{
    return findKeyNode(key) != nullptr;
}

QString SettingsMap::getUnit(const QString& key)
{
    bool found = false;
    // Called for its error message and for found; the text is dropped. The check on found must
    // stay ahead of the dereference below, because findKeyNode returns null for an unknown key.
    valueText(key, found);
    if (!found)
        return QString();
    return findKeyNode(key)->unit;
}

// --- converters ---

bool SettingsMap::convertBool(const QString& text, const QString& key)
{
    // The words are matched in any case, then whole numbers are accepted: 1 is true, and 0, 2 or
    // -1 are false without an error. Other text, such as 'yes', is false with an error.
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const int number = text.toInt(&ok, 10);
    if (ok)
        return number == 1;
    addError(conversionMessage(text, key, boolEnding));
    return false;
}

std::int32_t SettingsMap::convertInt(const QString& text, const QString& key)
{
    // Text outside the 32-bit range fails like text that is no number: '3000000000' gives 0 and an
    // error. A returned 0 alone does not tell failure from a real zero; only the recorded error
    // does.
    bool ok = false;
    const int number = text.toInt(&ok, 10);
    if (ok)
        return number;
    addError(conversionMessage(text, key, intEnding));
    return 0;
}

std::uint32_t SettingsMap::convertUInt(const QString& text, const QString& key)
{
    // A minus sign fails here, so '-1' gives 0 and an error rather than wrapping to a large
    // number.
    bool ok = false;
    const uint number = text.toUInt(&ok, 10);
    if (ok)
        return number;
    addError(conversionMessage(text, key, uintEnding));
    return 0;
}

std::uint32_t SettingsMap::convertULong(const QString& text, const QString& key)
{
    // Limited to 32 bits like convertUInt, on platforms with a 64-bit long too: '4294967296' is an
    // error. The two differ only in the wording of the message.
    bool ok = false;
    const uint number = text.toUInt(&ok, 10);
    if (ok)
        return number;
    addError(conversionMessage(text, key, ulongEnding));
    return 0;
}

std::uint64_t SettingsMap::convertULongLong(const QString& text, const QString& key)
{
    bool ok = false;
    const qulonglong number = text.toULongLong(&ok, 10);
    if (ok)
        return number;
    addError(conversionMessage(text, key, ulonglongEnding));
    return 0;
}

double SettingsMap::convertDouble(const QString& text, const QString& key)
{
    bool ok = false;
    const double number = text.toDouble(&ok);
    if (ok)
        return number;
    addError(conversionMessage(text, key, doubleEnding));
    return 0.0;
}

// --- scalar getters ---

QString SettingsMap::getString(const QString& key)
{
    bool found = false;
    QString text = valueText(key, found);
    // Undoes the quotes that put adds around text containing '//', so callers do not see them.
    text.remove(QLatin1Char('"'));
    return text;
}

bool SettingsMap::getBool(const QString& key)
{
    bool found = false;
    const QString text = valueText(key, found);
    // Without the test on found, the empty text of a missing key would be converted too and record
    // a second, misleading error. The other scalar getters below follow the same pattern.
    return found ? convertBool(text, key) : false;
}

std::int32_t SettingsMap::getInt(const QString& key)
{
    bool found = false;
    const QString text = valueText(key, found);
    return found ? convertInt(text, key) : 0;
}

std::uint32_t SettingsMap::getUInt(const QString& key)
{
    bool found = false;
    const QString text = valueText(key, found);
    return found ? convertUInt(text, key) : 0;
}

std::uint32_t SettingsMap::getULong(const QString& key)
{
    bool found = false;
    const QString text = valueText(key, found);
    return found ? convertULong(text, key) : 0;
}

std::uint64_t SettingsMap::getULongLong(const QString& key)
{
    bool found = false;
    const QString text = valueText(key, found);
    return found ? convertULongLong(text, key) : 0;
}

double SettingsMap::getDouble(const QString& key)
{
    bool found = false;
    const QString text = valueText(key, found);
    return found ? convertDouble(text, key) : 0.0;
}

// --- echo getters ---

QString SettingsMap::getString(const QString& key, const QString& defaultValue)
{
    const QByteArray name = key.toUtf8();
    // Testing with contains first keeps an absent key from reaching valueText, which would record
    // an error; here absence is normal and selects the default.
    if (contains(key)) {
        const QString result = getString(key);
        logDebug("%s: %s\n", name.constData(), result.toUtf8().constData());
        return result;
    }
    logDebug("%s: %s (default)\n", name.constData(), defaultValue.toUtf8().constData());
    return defaultValue;
}

bool SettingsMap::getBool(const QString& key, bool defaultValue)
{
    const QByteArray name = key.toUtf8();
    if (contains(key)) {
        const bool result = getBool(key);
        logDebug("%s: %d\n", name.constData(), result ? 1 : 0);
        return result;
    }
    logDebug("%s: %d (default)\n", name.constData(), defaultValue ? 1 : 0);
    return defaultValue;
}

std::int32_t SettingsMap::getInt(const QString& key, std::int32_t defaultValue)
{
    const QByteArray name = key.toUtf8();
    // The default covers only an absent key. If the key exists with the text 'abc', the result is
    // 0 with an error, not defaultValue.
    if (contains(key)) {
        const std::int32_t result = getInt(key);
        logDebug("%s: %d\n", name.constData(), result);
        return result;
    }
    logDebug("%s: %d (default)\n", name.constData(), defaultValue);
    return defaultValue;
}

double SettingsMap::getDouble(const QString& key, double defaultValue)
{
    const QByteArray name = key.toUtf8();
    if (contains(key)) {
        const double result = getDouble(key);
        // The log shows at most six significant digits; the returned value keeps its full
        // precision.
        logDebug("%s: %g\n", name.constData(), result);
        return result;
    }
    logDebug("%s: %g (default)\n", name.constData(), defaultValue);
    return defaultValue;
}

// --- lists and vectors ---

QStringList SettingsMap::getStringList(const QString& key)
{
    bool found = false;
    QString text = valueText(key, found);
    if (!found)
        return {};
    // Quotes go before the split, since put wraps the whole joined text in one pair and they would
    // otherwise stick to the first and last items. Empty items are skipped: 'a,,b' gives a and b.
    text.remove(QLatin1Char('"'));
    return text.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

std::vector<QString> SettingsMap::getStringVector(const QString& key)
{
    bool found = false;
    const QString text = valueText(key, found);
    if (!found)
        return {};
    // Unlike getStringList, this leaves quotes in the parts.
    const QStringList parts = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    return std::vector<QString>(parts.begin(), parts.end());
}

std::vector<bool> SettingsMap::getBoolVector(const QString& key)
{
    bool found = false;
    const QString text = valueText(key, found);
    std::vector<bool> result;
    if (!found || text == noneText())
        return result;
    // Colons have no range meaning here; each part goes to convertBool as it stands.
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        result.push_back(convertBool(part, key));
    return result;
}

std::vector<std::int32_t> SettingsMap::getIntVector(const QString& key)
{
    bool found = false;
    const QString text = valueText(key, found);
    std::vector<std::int32_t> result;
    if (!found || text == noneText())
        return result;
    // The same conversion serves elements, range ends and steps, so steps may be negative. For
    // example, '1,3:5,10:5:20' gives 1, 3, 4, 5, 10, 15, 20.
    const auto element = [&](const QString& t) { return convertInt(t, key); };
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (part.contains(QLatin1Char(':')))
            appendIntegerRange(*this, part, key, intEnding, element, element, result);
        else
            result.push_back(element(part));
    }
    return result;
}

QVector<int> SettingsMap::getIntQVector(const QString& key)
{
    const std::vector<std::int32_t> values = getIntVector(key);
    return QVector<int>(values.begin(), values.end());
}

std::vector<std::uint32_t> SettingsMap::getUIntVector(const QString& key)
{
    bool found = false;
    const QString text = valueText(key, found);
    std::vector<std::uint32_t> result;
    if (!found || text == noneText())
        return result;
    const auto element = [&](const QString& t) { return convertUInt(t, key); };
    // The step is read as signed although the elements are not, which allows falling ranges:
    // '10:-5:0' gives 10, 5, 0.
    const auto step = [&](const QString& t) { return convertInt(t, key); };
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (part.contains(QLatin1Char(':')))
            appendIntegerRange(*this, part, key, uintEnding, element, step, result);
        else
            result.push_back(element(part));
    }
    return result;
}

std::vector<std::uint64_t> SettingsMap::getULongLongVector(const QString& key)
{
    bool found = false;
    const QString text = valueText(key, found);
    std::vector<std::uint64_t> result;
    if (!found || text == noneText())
        return result;
    // Steps are unsigned here as well, so ranges can only rise. A step of '-1' fails to convert,
    // becomes 0 and is then rejected as a zero step, leaving a single 0.
    const auto element = [&](const QString& t) { return convertULongLong(t, key); };
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (part.contains(QLatin1Char(':')))
            appendIntegerRange(*this, part, key, ulonglongEnding, element, element, result);
        else
            result.push_back(element(part));
    }
    return result;
}

std::vector<double> SettingsMap::getDoubleVector(const QString& key)
{
    bool found = false;
    const QString text = valueText(key, found);
    std::vector<double> result;
    if (!found || text == noneText())
        return result;
    // Empty parts are kept: each one is a failed element.
    for (const QString& part : text.split(QLatin1Char(','))) {
        if (!part.contains(QLatin1Char(':'))) {
            result.push_back(convertDouble(part, key));
            continue;
        }
        const RangePieces range = splitRange(part);
        if (!range.valid) {
            addError(conversionMessage(part, key, doubleEnding));
            result.push_back(0.0);
            continue;
        }
        const double start = convertDouble(range.start, key);
        const double end = range.end.isNull() ? 0.0 : convertDouble(range.end, key);
        const double step = range.step.isNull() ? 1.0 : convertDouble(range.step, key);
        // '0:0.25:1' gives 1 / 0.25 + 1 = 5 values. The count is kept as a double until it has
        // been checked; '0:0.3:1' gives about 4.33, later cut to 4 values: 0, 0.3, 0.6, 0.9.
        const double count = (end - start) / step + 1.0;
        // NaN needs its own test because comparisons with it are false, so it would pass both
        // limits. The upper limit also has to be checked before the cast to a 32-bit integer
        // below, which is undefined for values that do not fit.
        if (step == 0.0 || std::isnan(count) || count > double(maxRangeCount)) {
            addError(conversionMessage(part, key, doubleEnding));
            result.push_back(0.0);
            continue;
        }
        if (count < 1.0) {
            result.push_back(start);
            continue;
        }
        // Each value is the previous one plus the step, so rounding accumulates
        // exactly as the range syntax has always produced it.
        double value = start;
        const auto n = static_cast<std::int32_t>(count);
        for (std::int32_t i = 0; i < n; ++i) {
            result.push_back(value);
            value += step;
        }
    }
    return result;
}

Vec3<double> SettingsMap::getVec3(const QString& key)
{
    bool found = false;
    const QString text = valueText(key, found);
    if (!found)
        return {};
    const QStringList parts = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    // Any number of parts other than three gives a default Vec3 and records no error here; a part
    // that is not a number gives an error and 0 for that component alone.
    if (parts.size() != 3)
        return {};
    Vec3<double> v;
    v.x = convertDouble(parts[0], key);
    v.y = convertDouble(parts[1], key);
    v.z = convertDouble(parts[2], key);
    return v;
}

LengthValue SettingsMap::getLength(const QString& key, double voxelLength)
{
    LengthValue length;  // 0 m until the text says otherwise
    bool found = false;
    const QString text = valueText(key, found);
    // found is not consulted: for a missing key, valueText has recorded the error and fromText
    // receives an empty text.
    length.fromText(text, voxelLength);
    return length;
}

// --- setters ---

void SettingsMap::put(const QString& key, const QString& value, const QString& unit)
{
    QString stored = value;
    // Existing quotes are removed before the new pair is added, so at most one pair remains:
    // a"b//c is stored as "ab//c". With quoteValues off, the text is stored unchanged.
    if (quoteValues) {
        // The text format keeps "//" only inside one pair of double quotes.
        if (stored.contains(QLatin1Char('"')))
            stored.remove(QLatin1Char('"'));
        if (stored.contains(QLatin1String("//")))
            stored = QLatin1Char('"') + stored + QLatin1Char('"');
    }
    // name is a working copy that descendKey may change, and count tells the final pop how much to
    // undo. An early return between the two would skip that pop.
    QString name = key;
    int count = 0;
    descendKey(name, count, false);
    Node* node = findOrCreateChild(name);

    // A key that was a block loses its entries; the sub-nodes that become
    // unreachable are reclaimed as remove does, so that no stale node shows
    // up where all nodes are visited.
    std::vector<std::pair<QString, std::int32_t>> dropped;
    // Copied before the clear below, which destroys the names and ids that unlink needs. Entries
    // with id 0 are old value text and have no node behind them.
    for (const auto& entry : node->right) {
        if (entry.second != 0)
            dropped.push_back(entry);
    }
    node->right.clear();
    // The value becomes the node's sole entry: putting '5' leaves just the name '5' with id 0.
    // Without the clear, the old text would remain beside it as a second value.
    node->right[stored] = 0;
    // The unit is replaced along with the value, even by an empty one.
    node->unit = unit;
    for (const auto& [entryName, entryId] : dropped)
        unlink(entryName, node->id, entryId);
    // Replacing a plain value drops no children, so the common case skips the sweep. node is not
    // used after this point.
    if (!dropped.empty())
        sweep();
    pop(count);
}

void SettingsMap::put(const QString& key, const char* value, const QString& unit)
{
    // Without this overload a string literal would pick the bool one, since C++ prefers the
    // built-in pointer-to-bool conversion over constructing a QString.
    put(key, QString::fromUtf8(value), unit);
}

void SettingsMap::put(const QString& key, bool value, const QString& unit)
{
    // Writes the words that convertBool accepts; the vector<bool> overload writes 1 and 0, which
    // it accepts as well.
    put(key, value ? QStringLiteral("true") : QStringLiteral("false"), unit);
}

void SettingsMap::put(const QString& key, int value, const QString& unit)
{
    put(key, QString::number(value, 10), unit);
}

void SettingsMap::put(const QString& key, unsigned int value, const QString& unit)
{
    put(key, QString::number(value, 10), unit);
}

void SettingsMap::put(const QString& key, long value, const QString& unit)
{
    // Each built-in integer type has its own overload, because a long, for instance, converts
    // equally well to int, bool or double and the call would be ambiguous.
    put(key, QString::number(value, 10), unit);
}

void SettingsMap::put(const QString& key, unsigned long value, const QString& unit)
{
    put(key, QString::number(value, 10), unit);
}

void SettingsMap::put(const QString& key, long long value, const QString& unit)
{
    put(key, QString::number(value, 10), unit);
}

void SettingsMap::put(const QString& key, unsigned long long value, const QString& unit)
{
    put(key, QString::number(value, 10), unit);
}

void SettingsMap::put(const QString& key, double value, const QString& unit)
{
    // Scalars always use the 'g' format, where precision counts significant digits; Vec3 and
    // double vectors follow numberFormat instead. A value reads back only as exactly as precision
    // allows.
    put(key, QString::number(value, 'g', precision), unit);
}

void SettingsMap::put(const QString& key, const Vec3<double>& value, const QString& unit)
{
    put(key,
        QString::number(value.x, numberFormat, precision) + QLatin1Char(',')
            + QString::number(value.y, numberFormat, precision) + QLatin1Char(',')
            + QString::number(value.z, numberFormat, precision),
        unit);
}

void SettingsMap::put(const QString& key, const QStringList& value, const QString& unit)
{
    // An empty list is stored as empty text, not as the marker, and getStringList reads it back as
    // empty. Items that are empty or contain a comma do not survive the round trip.
    put(key, value.join(QLatin1Char(',')), unit);
}

void SettingsMap::put(const QString& key, const std::vector<std::int32_t>& value, const QString& unit)
{
    put(key, joinNumbers(value), unit);
}

void SettingsMap::put(const QString& key, const QVector<int>& value, const QString& unit)
{
    put(key, joinNumbers(value), unit);
}

void SettingsMap::put(const QString& key, const std::vector<std::uint32_t>& value, const QString& unit)
{
    put(key, joinNumbers(value), unit);
}

void SettingsMap::put(const QString& key, const std::vector<std::uint64_t>& value, const QString& unit)
{
    put(key, joinNumbers(value), unit);
}

void SettingsMap::put(const QString& key, const std::vector<bool>& value, const QString& unit)
{
    if (value.empty()) {
        put(key, noneText(), unit);
        return;
    }
    QStringList parts;
    for (const bool b : value)
        parts.append(b ? QStringLiteral("1") : QStringLiteral("0"));
    put(key, parts.join(QLatin1Char(',')), unit);
}

void SettingsMap::put(const QString& key, const std::vector<double>& value, const QString& unit)
{
    // The marker is needed here: getDoubleVector keeps empty parts, so an empty text would read
    // back as one failed element of 0.0.
    if (value.empty()) {
        put(key, noneText(), unit);
        return;
    }
    QStringList parts;
    for (const double d : value)
        parts.append(QString::number(d, numberFormat, precision));
    put(key, parts.join(QLatin1Char(',')), unit);
}

void SettingsMap::put(const QString& key, const std::uint32_t* values, std::uint32_t first,
                      std::uint32_t end, const QString& unit)
{
    QStringList parts;
    // The range is half open and indexes from the start of values: first 2 and end 5 write
    // values[2], values[3] and values[4].
    for (std::uint32_t i = first; i < end; ++i)
        parts.append(QString::number(values[i], 10));
    put(key, parts.join(QLatin1Char(',')), unit);
}

void SettingsMap::put(const QString& key, const double* values, std::uint32_t first, std::uint32_t end,
                      const QString& unit)
{
    QStringList parts;
    for (std::uint32_t i = first; i < end; ++i)
        parts.append(QString::number(values[i], 'g', 6));
    put(key, parts.join(QLatin1Char(',')), unit);
}

}  // namespace tessaro
