#pragma once

// Edits the LMDB files of a closed store directly, as another program, an older version or a
// damaged disk would have left them: `edit(txn)` runs in one write transaction, committed after.

#include <QFile>
#include <QString>
#include <QTest>

#include <lmdb.h>

template <class Edit> void editClosedStore(const QString &folder, Edit &&edit)
{
    MDB_env *env = nullptr;
    QCOMPARE(mdb_env_create(&env), 0);
    mdb_env_set_maxdbs(env, 256);
    if (mdb_env_open(env, QFile::encodeName(folder).constData(), 0, 0664) != 0) {
        mdb_env_close(env);
        QFAIL("the store's files cannot be opened");
    }
    MDB_txn *txn = nullptr;
    if (mdb_txn_begin(env, nullptr, 0, &txn) != 0) {
        mdb_env_close(env);
        QFAIL("no write transaction on the store's files");
    }
    edit(txn);
    if (QTest::currentTestFailed())
        mdb_txn_abort(txn);
    else
        QCOMPARE(mdb_txn_commit(txn), 0);
    mdb_env_close(env);
}
