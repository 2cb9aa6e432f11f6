#include "employeeobjectboxstruct.h"

#include "queryproperties.h"
#include "store/recordfields.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>

#include <array>

namespace zelu
{

namespace
{

using json::Rule;

// The fields of the record, in JSON key order.
constexpr auto fieldTable = std::tuple{
    json::stored(1, "id", &EmployeeObjectBoxStruct::id),
    json::stored(2, "guidfixed", &EmployeeObjectBoxStruct::guidfixed, store::uniqueHashIndex(5)),
    json::stored(3, "code", &EmployeeObjectBoxStruct::code),
    json::stored(4, "email", &EmployeeObjectBoxStruct::email),
    json::stored(5, "is_enabled", &EmployeeObjectBoxStruct::is_enabled),
    json::stored(6, "is_use_pos", &EmployeeObjectBoxStruct::is_use_pos),
    json::stored(7, "name", &EmployeeObjectBoxStruct::name),
    json::stored(8, "profile_picture", &EmployeeObjectBoxStruct::profile_picture),
    json::stored(9, "pin_code", &EmployeeObjectBoxStruct::pin_code),
};

} // namespace

namespace
{

constexpr QLatin1StringView kScheme("pbkdf2-sha256");
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;
// A stored count above this is taken as damage, not as a hash worth minutes of work.
constexpr int kMaxIterations = 10000000;

QByteArray derive(const QString &password, const QByteArray &salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations,
                                              kHashBytes);
}

bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

std::optional<QByteArray> decodeBase64(QStringView text)
{
    auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return decoded.decoded;
}

} // namespace

void EmployeeObjectBoxStruct::setPassword(const QString &clearText)
{
    if (clearText.isEmpty()) {
        pin_code.clear();
        return;
    }
    std::array<quint32, kSaltBytes / 4> words;
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray salt(reinterpret_cast<const char *>(words.data()), kSaltBytes);
    const QByteArray hash = derive(clearText, salt, kPasswordIterations);
    pin_code = kScheme + QLatin1Char('$') + QString::number(kPasswordIterations) + QLatin1Char('$') +
               QString::fromLatin1(salt.toBase64()) + QLatin1Char('$') + QString::fromLatin1(hash.toBase64());
}

bool EmployeeObjectBoxStruct::checkPassword(const QString &typed) const
{
    if (typed.isEmpty())
        return false;
    const QList<QStringView> parts = QStringView(pin_code).split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != kScheme)
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations < 1 || iterations > kMaxIterations)
        return false;
    const std::optional<QByteArray> salt = decodeBase64(parts[2]);
    const std::optional<QByteArray> hash = decodeBase64(parts[3]);
    if (!salt || !hash || salt->isEmpty() || hash->size() != kHashBytes)
        return false;
    return sameBytes(derive(typed, *salt, iterations), *hash);
}

ZELU_ENTITY_FROM_FIELDS(EmployeeObjectBoxStruct, writeEmployeeRecord, readEmployeeRecord, fieldTable)

// The query handles of the entity (store/entities/queryproperties.h).
ZELU_QUERY_HANDLE(EmployeeObjectBoxStruct, code, fieldTable)

} // namespace zelu
