#include "employeepins.h"

#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

#include <array>

namespace zelu::cloud
{

EmployeePinHashes::EmployeePinHashes()
{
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
    if (pin.isEmpty())
        return true;
    const auto kept = m_kept.constFind(row.guidfixed);
    return !row.guidfixed.isEmpty() && kept != m_kept.cend() && kept->fingerprint == fingerprint(pin);
}

void EmployeePinHashes::apply(EmployeeObjectBoxStruct &row, const QString &pin, const QString &storedHash)
{
    if (pin.isEmpty()) {
        row.pin_code.clear();
        m_kept.remove(row.guidfixed);
        return;
    }
    const QByteArray print = fingerprint(pin);
    const auto kept = m_kept.constFind(row.guidfixed);
    if (!row.guidfixed.isEmpty() && kept != m_kept.cend() && kept->fingerprint == print) {
        row.pin_code = kept->hash;
        return;
    }
    // The hash of an earlier run, when the PIN did not change since: its check costs as much as
    // a new hash, but the hash stays the one the store holds.
    row.pin_code = storedHash;
    if (!storedHash.isEmpty() && row.checkPassword(pin)) {
        ++m_storedKept;
    } else {
        row.setPassword(pin);
        ++m_made;
    }
    if (!row.guidfixed.isEmpty())
        m_kept.insert(row.guidfixed, {print, row.pin_code});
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
