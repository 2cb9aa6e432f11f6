#pragma once

#include "common/result.h"
#include "common/timestamp.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace zelu::store {

// Store types of the properties, with the codes the model uses.
enum class PropertyType : std::uint8_t { Bool = 1, Long = 6, Double = 8, String = 9, Date = 10, StringVector = 30 };

// Thrown by RecordView when a record's bytes are not what the entity expects (a text that is
// not UTF-8, a date out of range, an offset outside the buffer). The store turns it into an
// Error for the call that read the record.
class RecordError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Builds the record of one object: a FlatBuffers buffer whose root table has one slot per
// property id (slot = id - 1) plus the final, never written slot, and a vtable with an entry for
// every slot. Fields may be added in any order; finish() lays out texts before the table.
class RecordBuilder
{
public:
    explicit RecordBuilder(int lastPropertyId);

    void addLong(int propertyId, std::int64_t value);
    void addDouble(int propertyId, double value);
    void addBool(int propertyId, bool value);
    void addDate(int propertyId, const Timestamp &value); // milliseconds, truncated toward zero
    void addDateMillis(int propertyId, std::int64_t millis);
    void addString(int propertyId, const QString &value);
    void addStringUtf8(int propertyId, std::string_view utf8);
    void addStringList(int propertyId, const QStringList &value);

    QByteArray finish() const;
    // Makes the builder empty again for the next record, keeping the room its texts took.
    void clear();
    int slotCount() const { return m_lastPropertyId + 1; }
    // The first property given a double that is not finite (NaN, infinity), 0 when none was: the
    // store refuses such a record, since its JSON form could not be read back.
    int nonFiniteProperty() const { return m_nonFinite; }

private:
    struct Field {
        PropertyType type = PropertyType::Long;
        bool present = false;
        std::uint64_t scalar = 0;       // Long, Date, Bool, Double bits
        std::string text;               // String
        std::vector<std::string> texts; // StringVector
    };
    Field &slot(int propertyId, PropertyType type);

    int m_lastPropertyId;
    int m_nonFinite = 0;
    std::vector<Field> m_fields;
    // Room finish() lays a record out in, kept from record to record.
    mutable std::vector<std::uint16_t> m_fieldPos;
    mutable std::vector<std::size_t> m_outPos;
};

// Reads fields of a stored record by property id. Absent fields (no vtable entry, or an entry
// of 0) read as the default of their kind. Only valid while the bytes it was made on live.
class RecordView
{
public:
    // Checks the root offset and the vtable bounds; throws RecordError on a broken buffer.
    RecordView(const char *data, std::size_t size);

    bool has(int propertyId) const { return fieldOffset(propertyId) != 0; }
    int vtableBytes() const { return m_vtableSize; }            // the vtable's own length
    std::uint16_t vtableEntry(int slot) const;                   // 0 when beyond the vtable

    std::int64_t getLong(int propertyId) const;
    double getDouble(int propertyId) const;
    bool getBool(int propertyId) const;
    std::int64_t getDateMillis(int propertyId) const;  // range-checked
    Timestamp getDate(int propertyId) const;
    std::string_view getStringUtf8(int propertyId) const; // raw bytes, no check
    QString getString(int propertyId) const;              // ASCII fast path, else strict UTF-8
    QStringList getStringList(int propertyId) const;

private:
    std::uint16_t fieldOffset(int propertyId) const;
    std::string_view stringAt(std::size_t pos) const;

    const char *m_data;
    std::size_t m_size;
    std::size_t m_table = 0;
    std::size_t m_vtable = 0;
    int m_vtableSize = 0;
    int m_tableSize = 0;
};

// Writes `id` into slot 0 of a finished record (the store does this when it assigns an id to a
// new object). False when the record has no 8-byte field in slot 0.
bool setRecordId(QByteArray &record, std::int64_t id);

} // namespace zelu::store
