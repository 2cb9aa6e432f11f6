#include "store.h"

#include "storeimpl_p.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

namespace zelu::store
{

namespace
{

// How the keys, records and indexes of this store are laid out. A store written in another
// layout is not read.
constexpr char kFormat[] = "zelu-lmdb-1";
constexpr char kFormatKey[] = "format";
constexpr char kModelKey[] = "model";

// The map is reserved address space, not disk: the file grows only as data is written.
constexpr std::size_t kMapSize = sizeof(void *) >= 8 ? (std::size_t(1) << 30) : (std::size_t(256) << 20);
constexpr unsigned kMaxDatabases = 256;

MDB_val valOf(const char *text)
{
    return MDB_val{std::strlen(text), const_cast<char *>(text)};
}

bool isCorruption(int rc)
{
    return rc == MDB_INVALID || rc == MDB_VERSION_MISMATCH || rc == MDB_CORRUPTED || rc == MDB_PANIC ||
           rc == MDB_INCOMPATIBLE || rc == MDB_PAGE_NOTFOUND;
}

Error openError(int rc, const QString &what)
{
    const QString text = what + QStringLiteral(": ") + QString::fromLocal8Bit(mdb_strerror(rc));
    return makeError(isCorruption(rc) ? QStringLiteral("store.corrupt") : QStringLiteral("store.open"), text);
}

} // namespace

Error mdbError(int rc, const QString &what)
{
    if (rc == MDB_MAP_FULL)
        return makeError(
            QStringLiteral("store.full"),
            QStringLiteral("The store is full; this change was not saved (what was saved before is kept)."));
    if (rc == ENOSPC)
        return makeError(
            QStringLiteral("store.full"),
            QStringLiteral("The disk is full; this change was not saved (what was saved before is kept)."));
    return makeError(isCorruption(rc) ? QStringLiteral("store.corrupt") : QStringLiteral("store"),
                     what + QStringLiteral(": ") + QString::fromLocal8Bit(mdb_strerror(rc)));
}

Error exceptionError(const std::exception_ptr &e)
{
    try {
        std::rethrow_exception(e);
    } catch (const RecordError &error) {
        return makeError(
            QStringLiteral("store.record"),
            QStringLiteral("A stored record cannot be read: %1.").arg(QString::fromUtf8(error.what())));
    } catch (const std::exception &error) {
        return makeError(
            QStringLiteral("store.aborted"),
            QStringLiteral("The store call was aborted: %1.").arg(QString::fromUtf8(error.what())));
    } catch (...) {
        return makeError(QStringLiteral("store.aborted"),
                         QStringLiteral("The store call was aborted by an exception."));
    }
}

Store::Impl::~Impl()
{
    if (readTxn)
        mdb_txn_abort(readTxn);
    if (env)
        mdb_env_close(env);
}

Store::Store(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}

Store::~Store()
{
    // A transaction still running here is a caller's bug; LMDB needs it ended before closing.
    while (!d->writeStack.empty()) {
        mdb_txn_abort(d->writeStack.back());
        d->writeStack.pop_back();
    }
}

Result<std::unique_ptr<Store>> Store::open(const QString &directory, const StoreOptions &options)
{
    if (directory.isEmpty() || !QDir().mkpath(directory))
        return makeError(QStringLiteral("store.open"),
                         QStringLiteral("Cannot create the store folder %1.").arg(directory));

    auto impl = std::make_unique<Impl>();
    impl->directory = QDir(directory).absolutePath();
    int rc = mdb_env_create(&impl->env);
    if (rc != MDB_SUCCESS) {
        impl->env = nullptr;
        return openError(rc, QStringLiteral("create environment"));
    }
    mdb_env_set_maxdbs(impl->env, kMaxDatabases);
    mdb_env_set_mapsize(impl->env, options.mapSize ? options.mapSize : kMapSize);
    // NOTLS: read transactions are kept and renewed by this one thread.
    rc = mdb_env_open(impl->env, QFile::encodeName(impl->directory).constData(), MDB_NOTLS, 0664);
    if (rc != MDB_SUCCESS)
        return openError(rc, QStringLiteral("open %1").arg(impl->directory));

    // Reader slots left by a process that ended without closing would keep old pages from reuse.
    int staleReaders = 0;
    mdb_reader_check(impl->env, &staleReaders);

    MDB_txn *txn = nullptr;
    rc = mdb_txn_begin(impl->env, nullptr, 0, &txn);
    if (rc != MDB_SUCCESS)
        return openError(rc, QStringLiteral("begin"));
    auto fail = [&txn](const Error &e) {
        mdb_txn_abort(txn);
        return e;
    };

    // The main database holds only the names of the others; anything else there is not ours.
    MDB_dbi mainDbi = 0;
    rc = mdb_dbi_open(txn, nullptr, 0, &mainDbi);
    if (rc != MDB_SUCCESS)
        return fail(openError(rc, QStringLiteral("open main database")));
    MDB_stat mainStat{};
    mdb_stat(txn, mainDbi, &mainStat);

    rc = mdb_dbi_open(txn, "meta", MDB_CREATE, &impl->meta);
    if (rc != MDB_SUCCESS)
        return fail(openError(rc, QStringLiteral("open meta")));

    const std::uint64_t fingerprint = modelFingerprint();
    MDB_val key = valOf(kFormatKey);
    MDB_val value{};
    rc = mdb_get(txn, impl->meta, &key, &value);
    if (rc == MDB_NOTFOUND) {
        if (mainStat.ms_entries != 0)
            return fail(
                makeError(QStringLiteral("store.model"),
                          QStringLiteral("%1 holds an LMDB store that is not ours.").arg(impl->directory)));
        MDB_val format = valOf(kFormat);
        MDB_val modelKey = valOf(kModelKey);
        MDB_val model{sizeof fingerprint, const_cast<std::uint64_t *>(&fingerprint)};
        rc = mdb_put(txn, impl->meta, &key, &format, 0);
        if (rc == MDB_SUCCESS)
            rc = mdb_put(txn, impl->meta, &modelKey, &model, 0);
        if (rc != MDB_SUCCESS)
            return fail(openError(rc, QStringLiteral("write the model record")));
    } else if (rc != MDB_SUCCESS) {
        return fail(openError(rc, QStringLiteral("read the model record")));
    } else {
        MDB_val modelKey = valOf(kModelKey);
        MDB_val model{};
        const bool sameFormat =
            value.mv_size == std::strlen(kFormat) && std::memcmp(value.mv_data, kFormat, value.mv_size) == 0;
        const bool sameModel = mdb_get(txn, impl->meta, &modelKey, &model) == MDB_SUCCESS &&
                               model.mv_size == sizeof fingerprint &&
                               std::memcmp(model.mv_data, &fingerprint, sizeof fingerprint) == 0;
        if (!sameFormat || !sameModel)
            return fail(makeError(QStringLiteral("store.model"),
                                  QStringLiteral("The store in %1 was written with another model or format.")
                                      .arg(impl->directory)));
    }

    // One database per box and per index, for the model and every extra entity registered.
    std::vector<const EntityDef *> defs;
    for (const EntityDef &e : entityList())
        defs.push_back(&e);
    for (const EntityDef *e : extraEntityList())
        defs.push_back(e);
    for (const EntityDef *def : defs) {
        EntityInfo info;
        info.def = def;
        info.byId.assign(static_cast<std::size_t>(def->lastPropertyId + 1), nullptr);
        for (const PropertyDef &p : def->properties)
            info.byId[static_cast<std::size_t>(p.id)] = &p;
        info.sequenceKey = "seq:" + QByteArray::number(def->id);
        const QByteArray name = "e" + QByteArray::number(def->id);
        rc = mdb_dbi_open(txn, name.constData(), MDB_CREATE, &info.data);
        if (rc != MDB_SUCCESS)
            return fail(openError(rc, QStringLiteral("open box %1").arg(QString::fromLatin1(def->name))));
        for (const PropertyDef &p : def->properties) {
            if (!p.indexed())
                continue;
            IndexInfo index;
            index.property = &p;
            index.unique = p.unique();
            const QByteArray indexName = "i" + QByteArray::number(p.indexId);
            rc =
                mdb_dbi_open(txn, indexName.constData(), MDB_CREATE | MDB_DUPSORT | MDB_DUPFIXED, &index.dbi);
            if (rc != MDB_SUCCESS)
                return fail(openError(rc, QStringLiteral("open index %1").arg(p.indexId)));
            info.indexes.push_back(index);
        }
        impl->entities.emplace(def->id, std::move(info));
    }
    rc = mdb_txn_commit(txn);
    if (rc != MDB_SUCCESS)
        return openError(rc, QStringLiteral("commit"));
    return std::unique_ptr<Store>(new Store(std::move(impl)));
}

VoidResult Store::runInWriteTransaction(const std::function<VoidResult()> &work)
{
    return d->write([&work](MDB_txn *) { return work(); });
}

VoidResult Store::removeAllObjects()
{
    return d->write([this](MDB_txn *txn) -> VoidResult {
        for (const auto &[id, info] : d->entities) {
            int rc = mdb_drop(txn, info.data, 0);
            for (std::size_t i = 0; rc == MDB_SUCCESS && i < info.indexes.size(); ++i)
                rc = mdb_drop(txn, info.indexes[i].dbi, 0);
            if (rc != MDB_SUCCESS)
                return mdbError(rc, QStringLiteral("empty %1").arg(QString::fromLatin1(info.def->name)));
        }
        return {};
    });
}

QString Store::directory() const
{
    return d->directory;
}

bool Store::inWriteTransaction() const
{
    return !d->writeStack.empty();
}

} // namespace zelu::store
