/*
 * Keeps each employee's PIN hash across staff-list loads, keyed by guidfixed, with a keyed
 * fingerprint of the PIN beside it. begin either sets the row at once from the cache or hands back
 * a PinHashJob. The job runs the PasswordDerivation in bounded slices: it first checks a stored
 * hash, then makes a new one if needed, and writes the result into the row and the cache. apply
 * runs such a job to its end in one go, and keepOnly drops employees the list no longer names.
 */
#include "employeepins.h"

#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

#include <array>
#include <limits>

namespace zelu::cloud
{

EmployeePinHashes::EmployeePinHashes()
{
    // Eight 32-bit words from the system generator make a 32-byte HMAC key, which is held only in
    // memory.
    std::array<quint32, 8> words;
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    m_key =
        QByteArray(reinterpret_cast<const char *>(words.data()), qsizetype(words.size() * sizeof(quint32)));
}

QByteArray EmployeePinHashes::fingerprint(const QString &pin) const
{
    return QMessageAuthenticationCode::hash(pin.toUtf8(), m_key, QCryptographicHash::Sha256);
}

bool EmployeePinHashes::knows(const EmployeeObjectBoxStruct &row, const QString &pin) const
{
    // An empty PIN counts as known because begin clears it without hashing anything.
    if (pin.isEmpty())
        return true;
    const auto kept = m_kept.constFind(row.guidfixed);
    // A row with an empty guidfixed never matches, and advance never stores such a row either.
    return !row.guidfixed.isEmpty() && kept != m_kept.cend() && kept->fingerprint == fingerprint(pin);
}

void EmployeePinHashes::apply(EmployeeObjectBoxStruct &row, const QString &pin, const QString &storedHash)
{
    std::optional<PinHashJob> job = begin(row, pin, storedHash);
    // The budget is unbounded, but advance uses it up, so it is refilled before every further
    // call.
    int rounds = std::numeric_limits<int>::max();
    while (job && !job->advance(rounds))
        rounds = std::numeric_limits<int>::max();
}

std::optional<PinHashJob> EmployeePinHashes::begin(EmployeeObjectBoxStruct &row, const QString &pin,
                                                   const QString &storedHash)
{
    if (pin.isEmpty()) {
        row.pin_code.clear();
        m_kept.remove(row.guidfixed);
        return std::nullopt;
    }
    QByteArray print = fingerprint(pin);
    const auto kept = m_kept.constFind(row.guidfixed);
    // The same employee with the same fingerprint reuses the hash already made in this run, so no
    // derivation is needed.
    if (!row.guidfixed.isEmpty() && kept != m_kept.cend() && kept->fingerprint == print) {
        row.pin_code = kept->hash;
        return std::nullopt;
    }
    // The hash of an earlier run, when the PIN did not change since: its check costs as much as
    // a new hash, but the hash stays the one the store holds.
    if (!storedHash.isEmpty())
        return PinHashJob(*this, row, std::move(print), PasswordDerivation::toCheck(storedHash, pin), pin,
                          storedHash);
    return PinHashJob(*this, row, std::move(print), PasswordDerivation::toMake(pin), QString(), QString());
}

PinHashJob::PinHashJob(EmployeePinHashes &cache, EmployeeObjectBoxStruct &row, QByteArray print,
                       PasswordDerivation work, QString pin, QString storedHash)
    : m_cache(&cache), m_row(&row), m_print(std::move(print)), m_work(std::move(work)), m_pin(std::move(pin)),
      m_stored(std::move(storedHash))
{
}

bool PinHashJob::advance(int &rounds)
{
    if (!m_work.advance(rounds))
        return false;
    // A non-null m_stored means the job is still checking the store's hash; on a match that hash
    // is kept and counted.
    if (!m_stored.isNull()) {
        if (m_work.matches()) {
            m_row->pin_code = m_stored;
            ++m_cache->m_storedKept;
        } else {
            // Not this PIN's hash: a new one, in the next rounds.
            m_work = PasswordDerivation::toMake(m_pin);
            m_pin.clear();
            m_stored = QString();
            if (!m_work.advance(rounds))
                return false;
        }
    }
    // This is reached directly by a job begun with toMake, or in the same call after a failed
    // check has switched to making a new hash.
    if (m_stored.isNull()) {
        m_row->pin_code = m_work.hash();
        ++m_cache->m_made;
    }
    if (!m_row->guidfixed.isEmpty())
        m_cache->m_kept.insert(m_row->guidfixed, {m_print, m_row->pin_code});
    return true;
}

void EmployeePinHashes::keepOnly(const QStringList &guids)
{
    for (auto it = m_kept.begin(); it != m_kept.end();) {
        if (guids.contains(it.key()))
            ++it;
        else
            it = m_kept.erase(it);
    }
}

EmployeePinHashes &employeePinHashes()
{
    static EmployeePinHashes cache;
    return cache;
}

} // namespace zelu::cloud
