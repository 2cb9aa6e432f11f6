/*
 * Builds records in the layout described below and reads fields back from them. RecordBuilder
 * collects one value per property id in a slot vector; finish then lays out vtable, table and
 * texts in one zero-filled buffer, and clear lets the same builder serve the next record.
 * RecordView checks the root, vtable and table bounds once when constructed, and each getter
 * checks its own field, text or list before reading, throwing RecordError on anything out of
 * bounds, badly encoded or out of range. setRecordId rewrites property 1 of a finished record in
 * place.
 */
#include "record.h"

#include <cmath>

#include <QStringDecoder>
#include <QStringEncoder>

#include <bit>
#include <cstring>

// A record is a FlatBuffers buffer laid out front to back:
//
//   [0]  uoffset to the root table
//   [4]  the vtable: its byte length, the table's inline length, one 16-bit entry per slot
//   [T]  the table: soffset back to the vtable, then 8-byte fields, 4-byte offsets, 1-byte flags
//   [..] the texts and text lists the table points at, in slot order
//
// Offsets from the table to texts point forward, as FlatBuffers requires; every field sits at a
// position aligned to its size relative to the buffer start, so a FlatBuffers verifier with
// alignment checks accepts it.

static_assert(std::endian::native == std::endian::little, "records are written in host byte order");

namespace zelu::store
{

namespace
{

// Builder and reader share this one bound, applied symmetrically to negative dates.
constexpr std::int64_t kMaxDateMillis = Timestamp::kMaxMillis;

// Copies instead of casting, so unaligned positions read correctly; there is no bounds check here,
// the caller must check first.
template <typename V> V readAt(const char *data, std::size_t pos)
{
    V v;
    std::memcpy(&v, data + pos, sizeof(V));
    return v;
}

template <typename V> void writeAt(char *data, std::size_t pos, V v)
{
    std::memcpy(data + pos, &v, sizeof(V));
}

// Rounds up to a multiple of `to`, which must be a power of two: align(13, 4) is 16, align(16, 4)
// stays 16.
std::size_t align(std::size_t pos, std::size_t to)
{
    return (pos + to - 1) & ~(to - 1);
}

int widthOf(PropertyType type)
{
    switch (type) {
    case PropertyType::Bool:
        return 1;
    case PropertyType::String:
    case PropertyType::StringVector:
        return 4;
    case PropertyType::Long:
    case PropertyType::Double:
    case PropertyType::Date:
        return 8;
    }
    // Reached only for a value outside the listed types; such a field is given 8 bytes.
    return 8;
}

bool isAscii(std::string_view bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    std::size_t n = bytes.size();
    std::size_t i = 0;
    // Tests eight bytes at once: the mask has the top bit of every byte set, so any byte of 0x80
    // or above makes the word fail.
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        if (w & 0x8080808080808080ull)
            return false;
    }
    for (; i < n; ++i)
        if (p[i] & 0x80)
            return false;
    return true;
}

QString decodeText(std::string_view bytes)
{
    // ASCII bytes are the same characters in Latin-1, so the cheaper Latin-1 conversion gives the
    // same text as UTF-8 decoding.
    if (isAscii(bytes))
        return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    // Invalid UTF-8 is refused rather than replaced, so a damaged text never reads back as altered
    // characters.
    if (decoder.hasError())
        throw RecordError("a text of the record is not valid UTF-8");
    return text;
}

} // namespace

// ---- RecordBuilder ----

RecordBuilder::RecordBuilder(int lastPropertyId)
    : m_lastPropertyId(lastPropertyId), m_fields(static_cast<std::size_t>(lastPropertyId + 1))
{
    Q_ASSERT(lastPropertyId >= 1);
}

// Fields keep their old values and buffers; finish reads only fields marked present, so the
// builder can be reused for the next record without reallocating.
void RecordBuilder::clear()
{
    for (Field &f : m_fields)
        f.present = false;
    m_nonFinite = 0;
}

RecordBuilder::Field &RecordBuilder::slot(int propertyId, PropertyType type)
{
    // The final slot (lastPropertyId) is never written; property ids run 1..lastPropertyId.
    Q_ASSERT_X(propertyId >= 1 && propertyId <= m_lastPropertyId, "RecordBuilder",
               "property id out of range");
    Field &f = m_fields[static_cast<std::size_t>(propertyId - 1)];
    // A second add for the same property replaces both type and value: the last call wins.
    f.type = type;
    f.present = true;
    return f;
}

void RecordBuilder::addLong(int propertyId, std::int64_t value)
{
    // The cast keeps the bit pattern, so reading the field back as int64 restores negative values.
    slot(propertyId, PropertyType::Long).scalar = static_cast<std::uint64_t>(value);
}

void RecordBuilder::addDouble(int propertyId, double value)
{
    // Keeps the first property given a NaN or infinite value; later ones do not replace it. Ids
    // start at 1, so 0 means none.
    if (!std::isfinite(value) && m_nonFinite == 0)
        m_nonFinite = propertyId;
    slot(propertyId, PropertyType::Double).scalar = std::bit_cast<std::uint64_t>(value);
}

void RecordBuilder::addBool(int propertyId, bool value)
{
    slot(propertyId, PropertyType::Bool).scalar = value ? 1 : 0;
}

void RecordBuilder::addDate(int propertyId, const Timestamp &value)
{
    addDateMillis(propertyId, value.millis());
}

void RecordBuilder::addDateMillis(int propertyId, std::int64_t millis)
{
    // What is written must read back: a date the reader refuses is refused here.
    if ((millis > kMaxDateMillis || millis < -kMaxDateMillis) && m_nonFinite == 0)
        m_nonFinite = propertyId;
    // The millisecond value is stored even when out of range; only m_nonFinite records the
    // problem.
    slot(propertyId, PropertyType::Date).scalar = static_cast<std::uint64_t>(millis);
}

void RecordBuilder::addString(int propertyId, const QString &value)
{
    // Encoded straight into the field's buffer, without a QByteArray in between.
    std::string &text = slot(propertyId, PropertyType::String).text;
    // One UTF-16 unit encodes to at most 3 UTF-8 bytes, and a surrogate pair to 4 from two units,
    // so this buffer always suffices: "é" is one unit, 2 bytes, in a 3-byte buffer.
    text.resize(static_cast<std::size_t>(value.size()) * 3);
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    char *end = encoder.appendToBuffer(text.data(), value);
    text.resize(static_cast<std::size_t>(end - text.data()));
}

void RecordBuilder::addStringUtf8(int propertyId, std::string_view utf8)
{
    // The bytes are stored unchecked; if they are not valid UTF-8, getString on this record
    // throws.
    slot(propertyId, PropertyType::String).text.assign(utf8);
}

void RecordBuilder::addStringList(int propertyId, const QStringList &value)
{
    Field &f = slot(propertyId, PropertyType::StringVector);
    f.texts.clear();
    f.texts.reserve(static_cast<std::size_t>(value.size()));
    for (const QString &s : value) {
        const QByteArray utf8 = s.toUtf8();
        f.texts.emplace_back(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    }
}

QByteArray RecordBuilder::finish() const
{
    const std::size_t slots = m_fields.size();
    const std::size_t vtableSize = 4 + 2 * slots;
    const std::size_t vtablePos = 4;
    // Example with three slots: the vtable is 10 bytes at 4, ending at 14; align gives 16, which
    // is 0 mod 8, so the table starts at 20 and its first 8-byte field lands at 24.
    std::size_t tablePos = align(vtablePos + vtableSize, 4);
    if (tablePos % 8 != 4)
        tablePos += 4; // 8-byte fields start right after the 4-byte soffset

    // Inline positions (relative to the table) by width: 8-byte fields first, then offsets, then flags.
    std::vector<std::uint16_t> &fieldPos = m_fieldPos;
    fieldPos.assign(slots, 0);
    // Starts at 4 to skip the soffset, so a present field never gets offset 0, which the vtable
    // reserves for an absent field.
    std::size_t cursor = 4;
    // Widest first: with the table at 8k+4 and the cursor at 4, 8-byte fields fall on multiples of
    // 8, 4-byte fields after them stay 4-aligned, and flags need no alignment.
    for (int width : {8, 4, 1}) {
        for (std::size_t i = 0; i < slots; ++i) {
            const Field &f = m_fields[i];
            if (f.present && widthOf(f.type) == width) {
                fieldPos[i] = static_cast<std::uint16_t>(cursor);
                cursor += static_cast<std::size_t>(width);
            }
        }
    }
    const std::size_t tableSize = cursor;
    // Inline positions and the table size are stored as 16-bit values.
    Q_ASSERT(tableSize < 0x10000);

    // Texts and lists after the table, in slot order.
    std::size_t end = align(tablePos + tableSize, 4);
    std::vector<std::size_t> &outPos = m_outPos;
    outPos.assign(slots, 0);
    // A 4-byte length, the bytes and a terminating zero, padded to 4: "abc" takes 8 bytes, "abcd"
    // takes 12.
    auto stringBytes = [](const std::string &s) { return align(4 + s.size() + 1, 4); };
    for (std::size_t i = 0; i < slots; ++i) {
        const Field &f = m_fields[i];
        if (!f.present)
            continue;
        if (f.type == PropertyType::String) {
            outPos[i] = end;
            end += stringBytes(f.text);
        } else if (f.type == PropertyType::StringVector) {
            outPos[i] = end;
            // A list takes a 4-byte count and one 4-byte offset per element before its texts.
            end += 4 + 4 * f.texts.size();
            for (const std::string &s : f.texts)
                end += stringBytes(s);
        }
    }

    // Zero-filled, so padding and each text's terminating zero need no writing; putString relies
    // on this.
    QByteArray out(static_cast<qsizetype>(end), '\0');
    char *d = out.data();
    writeAt<std::uint32_t>(d, 0, static_cast<std::uint32_t>(tablePos));
    writeAt<std::uint16_t>(d, vtablePos, static_cast<std::uint16_t>(vtableSize));
    writeAt<std::uint16_t>(d, vtablePos + 2, static_cast<std::uint16_t>(tableSize));
    for (std::size_t i = 0; i < slots; ++i)
        writeAt<std::uint16_t>(d, vtablePos + 4 + 2 * i, fieldPos[i]);
    // The vtable lies before the table, so this soffset is positive; readers find the vtable at
    // table minus soffset.
    writeAt<std::int32_t>(d, tablePos, static_cast<std::int32_t>(tablePos - vtablePos));

    auto putString = [d](std::size_t pos, const std::string &s) {
        writeAt<std::uint32_t>(d, pos, static_cast<std::uint32_t>(s.size()));
        if (!s.empty())
            std::memcpy(d + pos + 4, s.data(), s.size());
    };
    for (std::size_t i = 0; i < slots; ++i) {
        const Field &f = m_fields[i];
        if (!f.present)
            continue;
        const std::size_t at = tablePos + fieldPos[i];
        switch (f.type) {
        case PropertyType::Bool:
            d[at] = f.scalar ? 1 : 0;
            break;
        case PropertyType::Long:
        case PropertyType::Double:
        case PropertyType::Date:
            writeAt<std::uint64_t>(d, at, f.scalar);
            break;
        case PropertyType::String:
            // The offset is relative to the field's own position and always points forward.
            writeAt<std::uint32_t>(d, at, static_cast<std::uint32_t>(outPos[i] - at));
            putString(outPos[i], f.text);
            break;
        case PropertyType::StringVector: {
            const std::size_t vec = outPos[i];
            writeAt<std::uint32_t>(d, at, static_cast<std::uint32_t>(vec - at));
            writeAt<std::uint32_t>(d, vec, static_cast<std::uint32_t>(f.texts.size()));
            std::size_t s = vec + 4 + 4 * f.texts.size();
            for (std::size_t k = 0; k < f.texts.size(); ++k) {
                const std::size_t element = vec + 4 + 4 * k;
                // Each element's offset is relative to that element's own slot in the list, not to
                // the list start.
                writeAt<std::uint32_t>(d, element, static_cast<std::uint32_t>(s - element));
                putString(s, f.texts[k]);
                s += stringBytes(f.texts[k]);
            }
            break;
        }
        }
    }
    return out;
}

// ---- RecordView ----

RecordView::RecordView(const char *data, std::size_t size) : m_data(data), m_size(size)
{
    // Eight bytes is the smallest size that can hold the root offset plus a 4-byte vtable header.
    if (!data || size < 8)
        throw RecordError("the record is too short");
    m_table = readAt<std::uint32_t>(data, 0);
    if (m_table + 4 > size)
        throw RecordError("the record's root offset lies outside it");
    // The soffset is signed, so the vtable may lie on either side of the table; both bounds are
    // checked next.
    const std::int64_t vtable = static_cast<std::int64_t>(m_table) - readAt<std::int32_t>(data, m_table);
    if (vtable < 0 || static_cast<std::size_t>(vtable) + 4 > size)
        throw RecordError("the record's vtable lies outside it");
    m_vtable = static_cast<std::size_t>(vtable);
    m_vtableSize = readAt<std::uint16_t>(data, m_vtable);
    m_tableSize = readAt<std::uint16_t>(data, m_vtable + 2);
    // Entries are 16-bit, so an odd vtable size cannot be whole.
    if (m_vtableSize < 4 || (m_vtableSize & 1) || m_vtable + static_cast<std::size_t>(m_vtableSize) > size)
        throw RecordError("the record's vtable is malformed");
    if (m_tableSize < 4 || m_table + static_cast<std::size_t>(m_tableSize) > size)
        throw RecordError("the record's table lies outside it");
}

std::uint16_t RecordView::vtableEntry(int slot) const
{
    // A slot past the vtable's end reads as 0, absent: with a 10-byte vtable, slot 3 gives at = 10
    // and 12 > 10, so a field from a record written with fewer slots reads as its default.
    const std::size_t at = 4 + 2 * static_cast<std::size_t>(slot);
    if (slot < 0 || at + 2 > static_cast<std::size_t>(m_vtableSize))
        return 0;
    return readAt<std::uint16_t>(m_data, m_vtable + at);
}

std::uint16_t RecordView::fieldOffset(int propertyId) const
{
    return vtableEntry(propertyId - 1);
}

namespace
{
void checkField(std::size_t offset, std::size_t width, int tableSize)
{
    // An offset below 4 would overlap the soffset; one running past the table would read outside
    // its inline data.
    if (offset < 4 || offset + width > static_cast<std::size_t>(tableSize))
        throw RecordError("a field of the record lies outside its table");
}
} // namespace

std::int64_t RecordView::getLong(int propertyId) const
{
    const std::uint16_t off = fieldOffset(propertyId);
    // An absent field reads as 0, with no error.
    if (!off)
        return 0;
    checkField(off, 8, m_tableSize);
    return readAt<std::int64_t>(m_data, m_table + off);
}

double RecordView::getDouble(int propertyId) const
{
    const std::uint16_t off = fieldOffset(propertyId);
    if (!off)
        return 0.0;
    checkField(off, 8, m_tableSize);
    return readAt<double>(m_data, m_table + off);
}

bool RecordView::getBool(int propertyId) const
{
    const std::uint16_t off = fieldOffset(propertyId);
    if (!off)
        return false;
    checkField(off, 1, m_tableSize);
    return m_data[m_table + off] != 0;
}

std::int64_t RecordView::getDateMillis(int propertyId) const
{
    // An absent date therefore reads as 0 milliseconds.
    const std::int64_t ms = getLong(propertyId);
    if (ms > kMaxDateMillis || ms < -kMaxDateMillis)
        throw RecordError("a date of the record is out of range");
    return ms;
}

Timestamp RecordView::getDate(int propertyId) const
{
    return Timestamp::fromMillis(getDateMillis(propertyId));
}

std::string_view RecordView::stringAt(std::size_t pos) const
{
    if (pos + 4 > m_size)
        throw RecordError("a text offset of the record lies outside it");
    const std::size_t target = pos + readAt<std::uint32_t>(m_data, pos);
    // target < pos guards against the sum wrapping; the length check below is written as a
    // subtraction so it cannot overflow.
    if (target < pos || target + 4 > m_size)
        throw RecordError("a text of the record lies outside it");
    const std::size_t length = readAt<std::uint32_t>(m_data, target);
    if (length > m_size - target - 4)
        throw RecordError("a text of the record runs past its end");
    return std::string_view(m_data + target + 4, length);
}

std::string_view RecordView::getStringUtf8(int propertyId) const
{
    const std::uint16_t off = fieldOffset(propertyId);
    // The returned view points into the record's bytes and is valid only while they are.
    if (!off)
        return {};
    checkField(off, 4, m_tableSize);
    return stringAt(m_table + off);
}

QString RecordView::getString(int propertyId) const
{
    return decodeText(getStringUtf8(propertyId));
}

QStringList RecordView::getStringList(int propertyId) const
{
    QStringList list;
    const std::uint16_t off = fieldOffset(propertyId);
    if (!off)
        return list;
    checkField(off, 4, m_tableSize);
    const std::size_t pos = m_table + off;
    const std::size_t vec = pos + readAt<std::uint32_t>(m_data, pos);
    if (vec < pos || vec + 4 > m_size)
        throw RecordError("a text list of the record lies outside it");
    const std::size_t count = readAt<std::uint32_t>(m_data, vec);
    // Dividing instead of multiplying count by 4 keeps a huge count from overflowing; each element
    // is then checked by stringAt.
    if (count > (m_size - vec - 4) / 4)
        throw RecordError("a text list of the record runs past its end");
    list.reserve(static_cast<qsizetype>(count));
    for (std::size_t i = 0; i < count; ++i)
        list.append(decodeText(stringAt(vec + 4 + 4 * i)));
    return list;
}

bool setRecordId(QByteArray &record, std::int64_t id)
{
    // Fails, returning false, when the record does not parse or has no property 1; the record's
    // size never changes.
    try {
        const RecordView view(record.constData(), static_cast<std::size_t>(record.size()));
        const std::uint16_t off = view.vtableEntry(0);
        if (!off)
            return false;
        (void)view.getLong(1); // throws when the field does not fit the table
        // Root offset plus field offset is the same position the view read from.
        const std::size_t at = static_cast<std::size_t>(readAt<std::uint32_t>(record.constData(), 0)) + off;
        writeAt<std::int64_t>(record.data(), at, id);
        return true;
    } catch (const RecordError &) {
        return false;
    }
}

} // namespace zelu::store
