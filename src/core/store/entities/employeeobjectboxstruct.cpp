#include "employeeobjectboxstruct.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>

#include <array>

namespace zelu
{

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

Json EmployeeObjectBoxStruct::toJson() const
{
    Json o = Json::object();
    o["id"] = id;
    o["guidfixed"] = json::str(guidfixed);
    o["code"] = json::str(code);
    o["email"] = json::str(email);
    o["is_enabled"] = is_enabled;
    o["is_use_pos"] = is_use_pos;
    o["name"] = json::str(name);
    o["profile_picture"] = json::str(profile_picture);
    o["pin_code"] = json::str(pin_code);
    return o;
}

Result<EmployeeObjectBoxStruct> EmployeeObjectBoxStruct::fromJson(const Json &j)
{
    return json::guard("EmployeeObjectBoxStruct", [&] {
        json::requireObject(j, "EmployeeObjectBoxStruct");
        EmployeeObjectBoxStruct e;
        e.guidfixed = json::requireText(j, "guidfixed");
        e.code = json::requireText(j, "code");
        e.email = json::requireText(j, "email");
        e.is_enabled = json::requireFlag(j, "is_enabled");
        e.is_use_pos = json::requireFlag(j, "is_use_pos");
        e.name = json::requireText(j, "name");
        e.profile_picture = json::requireText(j, "profile_picture");
        e.pin_code = json::requireText(j, "pin_code");
        e.id = json::requireInt(j, "id");
        return e;
    });
}

std::int64_t writeEmployeeRecord(const EmployeeObjectBoxStruct &o, store::RecordBuilder &b)
{
    b.addLong(1, o.id);
    b.addString(2, o.guidfixed);
    b.addString(3, o.code);
    b.addString(4, o.email);
    b.addBool(5, o.is_enabled);
    b.addBool(6, o.is_use_pos);
    b.addString(7, o.name);
    b.addString(8, o.profile_picture);
    b.addString(9, o.pin_code);
    return o.id;
}

EmployeeObjectBoxStruct readEmployeeRecord(const store::RecordView &v)
{
    EmployeeObjectBoxStruct o;
    o.guidfixed = v.getString(2);
    o.code = v.getString(3);
    o.email = v.getString(4);
    o.is_enabled = v.getBool(5);
    o.is_use_pos = v.getBool(6);
    o.name = v.getString(7);
    o.profile_picture = v.getString(8);
    o.pin_code = v.getString(9);
    o.id = v.getLong(1);
    return o;
}

} // namespace zelu
