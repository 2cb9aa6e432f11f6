#pragma once

// A plain LMDB environment of the benchmarks' own: the reference that the store's calls are
// measured against in the same run. The same bytes under the same keys, with nothing of the
// store around them (no records, no indexes, no id sequence). It opens with LMDB's default
// flags, so every write transaction is synced to the disk as the store's are; its folder lies
// in the build tree (ZELU_BENCH_DIR), on the disk, never on a memory file system.
//
// Kept in one header so that each benchmark program can take it without a library of its own.

#include <lmdb.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace zelu::bench
{

// A record's id as the store keys it: eight bytes, most significant first, so that LMDB's byte
// order is the order of the ids.
struct IdKey {
    unsigned char bytes[8];
    explicit IdKey(std::int64_t id)
    {
        for (int i = 7; i >= 0; --i, id >>= 8)
            bytes[i] = static_cast<unsigned char>(id & 0xff);
    }
    MDB_val val() { return MDB_val{sizeof bytes, bytes}; }
    std::string_view view() const { return std::string_view(reinterpret_cast<const char *>(bytes), sizeof bytes); }
};

class RawLmdb
{
public:
    explicit RawLmdb(const QString &directory, std::size_t mapSize = std::size_t(1) << 30)
    {
        QDir().mkpath(directory);
        if (mdb_env_create(&m_env) != MDB_SUCCESS || mdb_env_set_mapsize(m_env, mapSize) != MDB_SUCCESS ||
            mdb_env_open(m_env, QFile::encodeName(directory).constData(), MDB_NOTLS, 0664) != MDB_SUCCESS)
            std::abort();
        MDB_txn *txn = nullptr;
        if (mdb_txn_begin(m_env, nullptr, 0, &txn) != MDB_SUCCESS || mdb_dbi_open(txn, nullptr, 0, &m_dbi) != MDB_SUCCESS ||
            mdb_txn_commit(txn) != MDB_SUCCESS)
            std::abort();
    }
    ~RawLmdb()
    {
        if (m_readTxn)
            mdb_txn_abort(m_readTxn);
        mdb_env_close(m_env);
    }
    RawLmdb(const RawLmdb &) = delete;
    RawLmdb &operator=(const RawLmdb &) = delete;

    // One write transaction for one value, committed (and so synced).
    bool put(std::string_view key, std::string_view value)
    {
        MDB_txn *txn = nullptr;
        if (mdb_txn_begin(m_env, nullptr, 0, &txn) != MDB_SUCCESS)
            return false;
        if (!putIn(txn, key, value)) {
            mdb_txn_abort(txn);
            return false;
        }
        return mdb_txn_commit(txn) == MDB_SUCCESS;
    }

    // Fills the database in one transaction: `each(i, key, value)` gives the i-th pair.
    template <class Each> bool fill(int count, Each &&each)
    {
        MDB_txn *txn = nullptr;
        if (mdb_txn_begin(m_env, nullptr, 0, &txn) != MDB_SUCCESS)
            return false;
        QByteArray key;
        QByteArray value;
        for (int i = 0; i < count; ++i) {
            each(i, key, value);
            if (!putIn(txn, std::string_view(key.constData(), std::size_t(key.size())),
                       std::string_view(value.constData(), std::size_t(value.size())))) {
                mdb_txn_abort(txn);
                return false;
            }
        }
        return mdb_txn_commit(txn) == MDB_SUCCESS;
    }

    bool remove(std::string_view key)
    {
        MDB_txn *txn = nullptr;
        if (mdb_txn_begin(m_env, nullptr, 0, &txn) != MDB_SUCCESS)
            return false;
        MDB_val k{key.size(), const_cast<char *>(key.data())};
        const int rc = mdb_del(txn, m_dbi, &k, nullptr);
        if (rc != MDB_SUCCESS && rc != MDB_NOTFOUND) {
            mdb_txn_abort(txn);
            return false;
        }
        return mdb_txn_commit(txn) == MDB_SUCCESS;
    }

    // One read transaction (kept and renewed, as the store keeps its own) that hands the caller
    // its own copy of the value: empty when the key is not there.
    QByteArray get(std::string_view key)
    {
        const int begun = m_readTxn ? mdb_txn_renew(m_readTxn) : mdb_txn_begin(m_env, nullptr, MDB_RDONLY, &m_readTxn);
        if (begun != MDB_SUCCESS)
            std::abort();
        MDB_val k{key.size(), const_cast<char *>(key.data())};
        MDB_val v{};
        QByteArray out;
        if (mdb_get(m_readTxn, m_dbi, &k, &v) == MDB_SUCCESS)
            out = QByteArray(static_cast<const char *>(v.mv_data), qsizetype(v.mv_size));
        mdb_txn_reset(m_readTxn);
        return out;
    }

private:
    bool putIn(MDB_txn *txn, std::string_view key, std::string_view value)
    {
        MDB_val k{key.size(), const_cast<char *>(key.data())};
        MDB_val v{value.size(), const_cast<char *>(value.data())};
        return mdb_put(txn, m_dbi, &k, &v, 0) == MDB_SUCCESS;
    }

    MDB_env *m_env = nullptr;
    MDB_dbi m_dbi = 0;
    MDB_txn *m_readTxn = nullptr;
};

} // namespace zelu::bench
