#pragma once

#include "store/entities/employeeobjectboxstruct.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

namespace zelu::cloud
{

class EmployeePinHashes;

// Rounds of PIN hashing a staff load runs in one turn of the event loop: a few milliseconds here,
// a small part of a turn's allowance on a till several times slower.
constexpr int kPinHashRoundsPerTurn = 2000;

// One employee's PIN on its way to its sign-in hash, a bounded number of rounds at a time: the
// check of the hash the store kept, then, when that fails, a new hash.
class PinHashJob
{
public:
    // Runs at most `rounds` more rounds and takes those run from it; true once the row's
    // `pin_code` is set.
    bool advance(int &rounds);

private:
    friend class EmployeePinHashes;
    PinHashJob(EmployeePinHashes &cache, EmployeeObjectBoxStruct &row, QByteArray print,
               PasswordDerivation work, QString pin, QString storedHash);

    EmployeePinHashes *m_cache;
    EmployeeObjectBoxStruct *m_row;
    QByteArray m_print;
    PasswordDerivation m_work;
    QString m_pin; // held until a new hash of it is begun
    QString m_stored;
};

// The sign-in hashes of the employees' PINs, kept from one staff-list load to the next: a PIN
// the back office sends again unchanged keeps the hash made for it, so reloading an unchanged
// list hashes nothing and only a new employee or a changed PIN costs a hash.
//
// Beside each hash lies the fingerprint of the back office's PIN it was made from. The
// fingerprint is an HMAC-SHA256 under a key drawn at random when the cache is made and never
// written anywhere, so it tells nothing about a PIN to whoever reads the memory's copy of it
// later; the local store, emptied at every start, starts the cache afresh with it.
class EmployeePinHashes
{
public:
    EmployeePinHashes();

    // Sets the row's password hash for the back office's PIN: the kept one when this employee
    // (by guidfixed) had the same PIN at the last load, else `storedHash` (the hash the store
    // kept from an earlier run) when it checks the PIN, a new one otherwise.
    void apply(EmployeeObjectBoxStruct &row, const QString &pin, const QString &storedHash = {});
    // What apply() does, in steps: sets the row at once and gives no job when that costs no
    // hash (no PIN, or a PIN known in this run), else the job that sets it. The row must
    // outlive the job.
    std::optional<PinHashJob> begin(EmployeeObjectBoxStruct &row, const QString &pin,
                                    const QString &storedHash = {});
    // Whether apply() finds the row's PIN among the hashes of this run, which costs no hash.
    bool knows(const EmployeeObjectBoxStruct &row, const QString &pin) const;
    // Drops the employees the last list no longer names.
    void keepOnly(const QStringList &guids);
    // Hashes made since the cache was made; for the tests and the log.
    int hashesMade() const { return m_made; }
    // Stored hashes found still to check their PIN and kept.
    int storedHashesKept() const { return m_storedKept; }

private:
    friend class PinHashJob;
    QByteArray fingerprint(const QString &pin) const;

    struct Kept {
        QByteArray fingerprint;
        QString hash;
    };
    QByteArray m_key;
    QHash<QString, Kept> m_kept;
    int m_made = 0;
    int m_storedKept = 0;
};

// The cache of the running terminal.
EmployeePinHashes &employeePinHashes();

} // namespace zelu::cloud
