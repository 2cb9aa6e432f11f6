/*
 * Maps employee records to store properties, with a unique hash index on guidfixed, and makes and
 * checks sign-in hashes with PBKDF2-HMAC-SHA256 over one 32-byte block. toMake() or toCheck()
 * parses the input and runs the first round through begin(). advance() then runs the remaining
 * rounds in bounded slices, and hash() or matches() reads the outcome once done() holds. An empty
 * text or an unreadable stored hash leaves nothing to run, so that work is done at once and gives
 * no hash or no match.
 */
#include "employeeobjectboxstruct.h"

#include "queryproperties.h"
#include "store/recordfields.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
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
// A new salt is 16 random bytes, drawn below as four 32-bit words.
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32; // one block of SHA-256: one chain of rounds
// A stored count above this is taken as damage, not as a hash worth minutes of work.
constexpr int kMaxIterations = 10000000;

// ORs the XOR of every byte pair and tests the total only at the end, so the loop runs the full
// length whichever byte differs first; only a length mismatch returns early.
bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// Any character outside the Base64 alphabet aborts the decode instead of being skipped; a
// non-Latin-1 character becomes '?' through toLatin1 and so also fails.
std::optional<QByteArray> decodeBase64(QStringView text)
{
    auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return decoded.decoded;
}

} // namespace

// These are defined here because m_hmac's unique_ptr needs QMessageAuthenticationCode complete,
// and the header only forward-declares it.
PasswordDerivation::PasswordDerivation() = default;
PasswordDerivation::PasswordDerivation(PasswordDerivation &&) noexcept = default;
PasswordDerivation &PasswordDerivation::operator=(PasswordDerivation &&) noexcept = default;
PasswordDerivation::~PasswordDerivation() = default;

// PBKDF2-HMAC-SHA256 of one block: U1 = HMAC(password, salt || 1), Un = HMAC(password, Un-1),
// the key the XOR of U1..Uc. The first round is run here, the rest by advance().
void PasswordDerivation::begin(const QString &password, const QByteArray &salt, int iterations)
{
    m_salt = salt;
    m_iterations = iterations;
    m_hmac = std::make_unique<QMessageAuthenticationCode>(QCryptographicHash::Sha256, password.toUtf8());
    m_hmac->addData(salt);
    // The literal begins with NUL bytes, so its length has to be given explicitly.
    m_hmac->addData("\0\0\0\1", 4); // the block index, big-endian
    m_u = m_hmac->result();
    m_key = m_u;
    // The first round is already in m_key; with iterations 1 nothing is left and the HMAC is
    // released at once.
    m_left = iterations - 1;
    if (m_left == 0)
        m_hmac.reset();
}

PasswordDerivation PasswordDerivation::toMake(const QString &clearText)
{
    PasswordDerivation work;
    if (clearText.isEmpty())
        return work;
    std::array<quint32, kSaltBytes / 4> words;
    // Four 32-bit words from the system generator give the 16 salt bytes, which the next line
    // reinterprets as raw bytes.
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    work.begin(clearText, QByteArray(reinterpret_cast<const char *>(words.data()), kSaltBytes),
               EmployeeObjectBoxStruct::kPasswordIterations);
    return work;
}

PasswordDerivation PasswordDerivation::toCheck(const QString &storedHash, const QString &typed)
{
    PasswordDerivation work;
    // This is set before any early return, so a failed parse still gives a check whose matches()
    // is false, since m_against stays empty.
    work.m_check = true;
    if (typed.isEmpty())
        return work;
    // A stored hash must split into exactly four parts: the scheme, the count, the salt and the
    // hash, for example pbkdf2-sha256$20000$<salt>$<hash>.
    const QList<QStringView> parts = QStringView(storedHash).split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != kScheme)
        return work;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations < 1 || iterations > kMaxIterations)
        return work;
    const std::optional<QByteArray> salt = decodeBase64(parts[2]);
    const std::optional<QByteArray> hash = decodeBase64(parts[3]);
    // The hash must be exactly one SHA-256 output, so that sameBytes later compares equal lengths.
    if (!salt || !hash || salt->isEmpty() || hash->size() != kHashBytes)
        return work;
    work.m_against = *hash;
    work.begin(typed, *salt, iterations);
    return work;
}

bool PasswordDerivation::advance(int &rounds)
{
    // Negative rounds count as zero, and no more rounds run than are left. Example: 20000
    // iterations leave 19999 after begin(), and a budget of 10000000 runs all 19999 in one call.
    const int run = std::min(std::max(rounds, 0), m_left);
    for (int i = 0; i < run; ++i) {
        // reset() clears the fed data but keeps the password key, so each round is HMAC(password,
        // previous U).
        m_hmac->reset();
        m_hmac->addData(m_u);
        m_u = m_hmac->result();
        for (qsizetype b = 0; b < m_key.size(); ++b)
            m_key[b] = char(m_key[b] ^ m_u[b]);
    }
    m_left -= run;
    rounds -= run;
    // With nothing left, as for an empty text, the loop above never touched the null m_hmac.
    if (m_left == 0)
        m_hmac.reset();
    return done();
}

QString PasswordDerivation::hash() const
{
    // A check, unfinished work or a make from empty text gives an empty string, which setPassword
    // then stores as pin_code.
    if (m_check || !done() || m_key.isEmpty())
        return {};
    return kScheme + QLatin1Char('$') + QString::number(m_iterations) + QLatin1Char('$') +
           QString::fromLatin1(m_salt.toBase64()) + QLatin1Char('$') + QString::fromLatin1(m_key.toBase64());
}

bool PasswordDerivation::matches() const
{
    return m_check && done() && !m_against.isEmpty() && sameBytes(m_key, m_against);
}

void EmployeeObjectBoxStruct::setPassword(const QString &clearText)
{
    PasswordDerivation work = PasswordDerivation::toMake(clearText);
    // kMaxIterations rounds cover the count toMake uses, so this one call finishes the work.
    int rounds = kMaxIterations;
    work.advance(rounds);
    pin_code = work.hash();
}

bool EmployeeObjectBoxStruct::checkPassword(const QString &typed) const
{
    PasswordDerivation work = PasswordDerivation::toCheck(pin_code, typed);
    // toCheck rejects stored counts above kMaxIterations, so this budget always completes the
    // check.
    int rounds = kMaxIterations;
    work.advance(rounds);
    return work.matches();
}

ZELU_ENTITY_FROM_FIELDS(EmployeeObjectBoxStruct, writeEmployeeRecord, readEmployeeRecord, fieldTable)

// The query handles of the entity (store/entities/queryproperties.h).
ZELU_QUERY_HANDLE(EmployeeObjectBoxStruct, code, fieldTable)

} // namespace zelu
