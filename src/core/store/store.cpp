#include "store.h"
#include "storeerrors.h"

#include "boxindex_p.h"
#include "storeimpl_p.h"
#include "storeschema_p.h"

#include "boxcore.h"

#include "common/log.h"
#include "common/translation.h"

#include <QDir>
#include <QFile>
#include <QStorageInfo>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>

#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#endif

namespace zelu::store
{

namespace
{

// How the keys, records and indexes of this store are laid out. A store written in another
// layout is not read.
constexpr char kFormat[] = "zelu-lmdb-2";
// The layout before records carried their checksum: opened, and rewritten once in the new one.
constexpr char kFormatWithoutChecksums[] = "zelu-lmdb-1";
constexpr char kFormatKey[] = "format";

// The map is reserved address space, not disk: the file grows only as data is written.
constexpr std::size_t kMapSize = sizeof(void *) >= 8 ? (std::size_t(1) << 30) : (std::size_t(256) << 20);
constexpr std::size_t kMaxMapSize = sizeof(void *) >= 8 ? (std::size_t(1) << 40) : (std::size_t(1) << 30);
constexpr std::int64_t kDiskMargin = std::int64_t(256) << 20;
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
    return makeError(isCorruption(rc) ? errors::kCorrupt : errors::kOpen, text);
}

// The store file's own header: LMDB keeps two meta pages at the start of data.mdb, the newer of
// them (higher transaction id) naming the last page in use. A file shorter than that page's end
// was cut (a full disk, a copy stopped part-way); mapping it would fault on the first read of a
// missing page, so such a file is refused before LMDB sees it.
constexpr std::uint32_t kMetaMagic = 0xBEEFC0DE;
constexpr qint64 kPageHeader = 16;    // page number, pad, flags, bounds
constexpr qint64 kMetaPageSize = 24;  // of the free list's record: its pad holds the page size
constexpr qint64 kMetaLastPage = 120; // after magic, version, address, map size and two trees
constexpr qint64 kMetaTxnId = 128;

// The start of one header page as read from the file; bytes past what was read are 0.
using HeaderBytes = std::array<char, kPageHeader + kMetaTxnId + 8>;

HeaderBytes readHeader(QFile &file)
{
    HeaderBytes bytes{};
    (void)file.read(bytes.data(), qint64(bytes.size()));
    return bytes;
}

template <typename T> T readAt(const HeaderBytes &bytes, qint64 offset)
{
    T value{};
    if (offset >= 0 && std::size_t(offset) + sizeof(T) <= bytes.size())
        std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

VoidResult checkDataFile(const QString &directory)
{
    QFile file(directory + QStringLiteral("/data.mdb"));
    if (!file.exists())
        return {};
    const qint64 size = file.size();
    if (size == 0)
        return {}; // LMDB starts an empty file afresh
    const auto damaged = [&](const QString &why) {
        return makeError(errors::kCorrupt,
                         QStringLiteral("The store file %1 is damaged: %2.").arg(file.fileName(), why));
    };
    if (!file.open(QIODevice::ReadOnly))
        return makeError(errors::kOpen,
                         QStringLiteral("Cannot read the store file %1.").arg(file.fileName()));
    const HeaderBytes first = readHeader(file);
    const auto pageSize = readAt<std::uint32_t>(first, kPageHeader + kMetaPageSize);
    if (readAt<std::uint32_t>(first, kPageHeader) != kMetaMagic || pageSize < 512 || pageSize > 65536 ||
        (pageSize & (pageSize - 1)) != 0)
        return damaged(QStringLiteral("its first header page is not readable"));
    if (size < 2 * qint64(pageSize))
        return damaged(QStringLiteral("it is shorter than its two header pages"));
    file.seek(pageSize);
    const HeaderBytes second = readHeader(file);
    // The newer of the two valid header pages tells how far the file reaches.
    std::uint64_t lastPage = readAt<std::uint64_t>(first, kPageHeader + kMetaLastPage);
    if (readAt<std::uint32_t>(second, kPageHeader) == kMetaMagic &&
        readAt<std::uint64_t>(second, kPageHeader + kMetaTxnId) >
            readAt<std::uint64_t>(first, kPageHeader + kMetaTxnId))
        lastPage = readAt<std::uint64_t>(second, kPageHeader + kMetaLastPage);
    if (lastPage > (std::uint64_t(1) << 40))
        return damaged(QStringLiteral("its header names an impossible size"));
    const qint64 needed = qint64(lastPage + 1) * qint64(pageSize);
    if (size < needed)
        return damaged(QStringLiteral("it holds %1 of the %2 bytes its header names").arg(size).arg(needed));
    return {};
}

// Rewrites every record of a box with its checksum after it.
VoidResult addRecordChecksums(MDB_txn *txn, const EntityInfo &e)
{
    ScopedCursor cursor;
    int rc = cursor.open(txn, e.data);
    MDB_val k{};
    MDB_val v{};
    QByteArray record;
    for (rc = rc == MDB_SUCCESS ? mdb_cursor_get(cursor.get(), &k, &v, MDB_FIRST) : rc; rc == MDB_SUCCESS;
         rc = mdb_cursor_get(cursor.get(), &k, &v, MDB_NEXT)) {
        const std::int64_t id = idOf(k);
        record = QByteArray(static_cast<const char *>(v.mv_data), qsizetype(v.mv_size));
        try {
            const RecordView view(record.constData(), std::size_t(record.size()));
            if (k.mv_size != 8 || (view.has(1) && view.getLong(1) != id))
                throw RecordError("the record does not name its id");
        } catch (const RecordError &error) {
            return makeError(errors::kCorrupt, QStringLiteral("%1: the record of id %2 is damaged: %3")
                                                   .arg(entityName(e))
                                                   .arg(id)
                                                   .arg(QString::fromUtf8(error.what())));
        }
        IdKey key(id);
        if ((rc = writeRecord(txn, e, cursor.get(), key, record, false)) != MDB_SUCCESS)
            break;
    }
    if (rc != MDB_NOTFOUND)
        return mdbError(rc, QStringLiteral("add checksums to %1").arg(entityName(e)));
    return {};
}

} // namespace

std::uint64_t &mapFullCount()
{
    static std::uint64_t count = 0;
    return count;
}

Error mdbError(int rc, const QString &what)
{
    if (rc == MDB_MAP_FULL)
        ++mapFullCount();
    if (rc == MDB_MAP_FULL)
        return makeError(
            errors::kFull,
            QStringLiteral("The store is full; this change was not saved (what was saved before is kept)."));
    // A file grown to the size the system allows, or a user's quota used up, is a full disk to
    // the shop as much as a disk with no room left.
    if (rc == ENOSPC || rc == EFBIG || rc == EDQUOT)
        return makeError(errors::kFull, language(QStringLiteral("store_disk_full")));
    return makeError(isCorruption(rc) ? errors::kCorrupt : errors::kStore,
                     what + QStringLiteral(": ") + QString::fromLocal8Bit(mdb_strerror(rc)));
}

Error exceptionError(const std::exception_ptr &e)
{
    try {
        std::rethrow_exception(e);
    } catch (const RecordDamage &error) {
        return makeError(
            errors::kCorrupt,
            QStringLiteral("A stored record is damaged: %1.").arg(QString::fromUtf8(error.what())));
    } catch (const RecordError &error) {
        return makeError(
            errors::kRecord,
            QStringLiteral("A stored record cannot be read: %1.").arg(QString::fromUtf8(error.what())));
    } catch (const std::exception &error) {
        return makeError(
            errors::kAborted,
            QStringLiteral("The store call was aborted: %1.").arg(QString::fromUtf8(error.what())));
    } catch (...) {
        return makeError(errors::kAborted, QStringLiteral("The store call was aborted by an exception."));
    }
}

Error damagedError()
{
    return makeError(errors::kDamaged, language(QStringLiteral("store_saving_stopped")));
}

bool Store::Impl::diskIsFull() const
{
    const std::int64_t available = QStorageInfo(directory).bytesAvailable();
    return available >= 0 && available < (std::int64_t(1) << 20);
}

Store::Impl::~Impl()
{
    if (readTxn)
        mdb_txn_abort(readTxn);
    if (env)
        mdb_env_close(env);
}

Store::Store(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}

std::uint64_t Store::Impl::nextRevision()
{
    static std::uint64_t clock = 0;
    return ++clock;
}

std::uint64_t Store::Impl::noteBoxChange(int entityId)
{
    const std::uint64_t revision = nextRevision();
    boxChanged[entityId] = revision;
    BoxChanges &changes = boxChanges[entityId];
    changes.last.push_back(BoxChange{.revision = revision, .ids = {}, .done = false});
    if (changes.last.size() > kKeptChanges) {
        changes.forgotten = changes.last.front().revision;
        changes.last.pop_front();
    }
    return revision;
}

void Store::Impl::noteChangedIds(int entityId, std::uint64_t revision, std::vector<std::int64_t> ids)
{
    std::deque<BoxChange> &last = boxChanges[entityId].last;
    for (auto change = last.rbegin(); change != last.rend(); ++change)
        if (change->revision == revision) {
            change->ids = std::move(ids);
            change->done = true;
            return;
        }
}

std::optional<std::vector<std::int64_t>> Store::changedSince(int entityId, std::uint64_t revision) const
{
    if (d->wholeChanged > revision)
        return std::nullopt;
    const auto changes = d->boxChanges.find(entityId);
    if (changes == d->boxChanges.end())
        return std::vector<std::int64_t>();
    if (changes->second.forgotten > revision)
        return std::nullopt;
    std::vector<std::int64_t> ids;
    for (const Impl::BoxChange &change : changes->second.last) {
        if (change.revision <= revision)
            continue;
        if (!change.done)
            return std::nullopt;
        ids.insert(ids.end(), change.ids.begin(), change.ids.end());
    }
    return ids;
}

std::uint64_t Store::boxRevision(int entityId) const
{
    const auto changed = d->boxChanged.find(entityId);
    return changed == d->boxChanged.end() ? d->wholeChanged : std::max(changed->second, d->wholeChanged);
}

Store::~Store()
{
    // A transaction still running here is a caller's bug; LMDB needs it ended before closing.
    while (!d->writeStack.empty()) {
        mdb_txn_abort(d->writeStack.back());
        d->writeStack.pop_back();
        d->halfWritten.pop_back();
    }
}

Result<std::unique_ptr<Store>> Store::open(const QString &directory, const std::vector<EntityDef> &model,
                                           const StoreOptions &options)
{
    std::vector<const EntityDef *> defs;
    for (const EntityDef &e : model) {
        Q_ASSERT_X(e.id >= 1 && e.id <= kLastEntityId, "Store::open",
                   "a model entity id above kLastEntityId");
        defs.push_back(&e);
    }
    for (const EntityDef *e : extraEntityList())
        defs.push_back(e);
    return openWithEntities(directory, defs, options);
}

Result<std::unique_ptr<Store>> Store::openWithEntities(const QString &directory,
                                                       const std::vector<const EntityDef *> &entities,
                                                       const StoreOptions &options)
{
    if (directory.isEmpty() || !QDir().mkpath(directory))
        return makeError(errors::kOpen, QStringLiteral("Cannot create the store folder %1.").arg(directory));

    if (VoidResult fileOk = checkDataFile(QDir(directory).absolutePath()); !fileOk)
        return fileOk.error();

    auto impl = std::make_unique<Impl>();
    impl->directory = QDir(directory).absolutePath();
    int rc = mdb_env_create(&impl->env);
    if (rc != MDB_SUCCESS) {
        impl->env = nullptr;
        return openError(rc, QStringLiteral("create environment"));
    }
    mdb_env_set_maxdbs(impl->env, kMaxDatabases);
    const std::size_t cap = options.maxMapSize ? options.maxMapSize
                            : options.mapSize  ? options.mapSize
                                               : kMaxMapSize;
    impl->maxMapSize = std::max(cap, options.mapSize);
    impl->diskMargin = options.diskMargin ? options.diskMargin : kDiskMargin;
    mdb_env_set_mapsize(impl->env, options.mapSize ? options.mapSize : kMapSize);
    // NOTLS: read transactions are kept and renewed by this one thread.
    rc = mdb_env_open(impl->env, QFile::encodeName(impl->directory).constData(), MDB_NOTLS, 0600);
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

    const std::vector<const EntityDef *> &defs = entities;
    // The fingerprint covers the model's entities only; extra entities never were part of it.
    std::vector<EntityDef> modelPart;
    for (const EntityDef *def : defs)
        if (def->id <= kLastEntityId)
            modelPart.push_back(*def);
    const std::uint64_t fingerprint = modelFingerprint(modelPart);
    MDB_val key = valOf(kFormatKey);
    MDB_val value{};
    SchemaPlan plan;
    bool addChecksums = false;
    rc = mdb_get(txn, impl->meta, &key, &value);
    if (rc == MDB_NOTFOUND) {
        if (mainStat.ms_entries != 0)
            return fail(
                makeError(errors::kModel,
                          QStringLiteral("%1 holds an LMDB store that is not ours.").arg(impl->directory)));
        MDB_val format = valOf(kFormat);
        rc = mdb_put(txn, impl->meta, &key, &format, 0);
        if (rc != MDB_SUCCESS)
            return fail(openError(rc, QStringLiteral("write the model record")));
        plan.changed = true;
        plan.schema = encodeSchema(defs);
    } else if (rc != MDB_SUCCESS) {
        return fail(openError(rc, QStringLiteral("read the model record")));
    } else {
        const auto isFormat = [&value](const char *format) {
            return value.mv_size == std::strlen(format) &&
                   std::memcmp(value.mv_data, format, value.mv_size) == 0;
        };
        addChecksums = isFormat(kFormatWithoutChecksums);
        if (!isFormat(kFormat) && !addChecksums)
            return fail(makeError(errors::kModel,
                                  QStringLiteral("The store in %1 was written with another model or format.")
                                      .arg(impl->directory)));
        Result<SchemaPlan> planned = planSchema(txn, impl->meta, defs, impl->directory);
        if (!planned)
            return fail(planned.error());
        plan = std::move(planned).value();
    }

    // Index databases that no property uses any more go, so a later index of that id starts empty.
    for (const int indexId : plan.dropIndexes) {
        const QByteArray indexName = "i" + QByteArray::number(indexId);
        MDB_dbi dbi = 0;
        if (mdb_dbi_open(txn, indexName.constData(), 0, &dbi) != MDB_SUCCESS)
            continue;
        if ((rc = mdb_drop(txn, dbi, 1)) != MDB_SUCCESS)
            return fail(openError(rc, QStringLiteral("drop index %1").arg(indexId)));
    }

    // One database per box and per index.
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

    // A store written before records carried checksums gets them, every record once, in the
    // opening transaction; a record that does not read then is damage found at opening.
    if (addChecksums) {
        for (const auto &[entityId, info] : impl->entities) {
            if (VoidResult added = addRecordChecksums(txn, info); !added)
                return fail(added.error());
        }
        MDB_val format = valOf(kFormat);
        if ((rc = mdb_put(txn, impl->meta, &key, &format, 0)) != MDB_SUCCESS)
            return fail(openError(rc, QStringLiteral("write the model record")));
        qCInfo(lcStore).noquote()
            << QStringLiteral("Added a checksum to every record of %1.").arg(impl->directory);
    }

    // Indexes the model added since the store was written are built from its records here, in
    // the opening transaction: the store opens with them complete or not at all.
    for (const auto &[entityId, info] : impl->entities) {
        for (const IndexInfo &index : info.indexes) {
            if (!plan.buildIndexes.count(index.property->indexId))
                continue;
            std::int64_t skipped = 0;
            if (VoidResult built = buildIndex(txn, info, index, skipped); !built) {
                const Error e = built.error();
                const bool passOn =
                    e.code == errors::kModel || e.code == errors::kFull || e.code == errors::kCorrupt;
                return fail(passOn ? e : makeError(errors::kOpen, e.message));
            }
            qCInfo(lcStore).noquote()
                << QStringLiteral("Built the index on %1.%2 from the stored records%3.")
                       .arg(QString::fromLatin1(info.def->name), QString::fromLatin1(index.property->name),
                            skipped ? QStringLiteral(" (%1 unreadable left out)").arg(skipped) : QString());
        }
    }

    if (plan.changed) {
        MDB_val modelKey = valOf(kModelKey);
        MDB_val model{sizeof fingerprint, const_cast<std::uint64_t *>(&fingerprint)};
        MDB_val schemaKey = valOf(kSchemaKey);
        MDB_val schema{std::size_t(plan.schema.size()), plan.schema.data()};
        rc = mdb_put(txn, impl->meta, &modelKey, &model, 0);
        if (rc == MDB_SUCCESS)
            rc = mdb_put(txn, impl->meta, &schemaKey, &schema, 0);
        if (rc != MDB_SUCCESS)
            return fail(openError(rc, QStringLiteral("write the model record")));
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

namespace
{

QByteArray keptKey(const QString &key)
{
    return QByteArrayLiteral("kept/") + key.toUtf8();
}

} // namespace

Result<std::optional<QByteArray>> Store::keptValue(const QString &key)
{
    const QByteArray k = keptKey(key);
    return d->read([&](MDB_txn *txn) -> Result<std::optional<QByteArray>> {
        MDB_val mk{std::size_t(k.size()), const_cast<char *>(k.constData())};
        MDB_val v{};
        const int rc = mdb_get(txn, d->meta, &mk, &v);
        if (rc == MDB_NOTFOUND)
            return std::optional<QByteArray>();
        if (rc != MDB_SUCCESS)
            return mdbError(rc, QStringLiteral("read a kept value"));
        return std::optional<QByteArray>(
            QByteArray(static_cast<const char *>(v.mv_data), qsizetype(v.mv_size)));
    });
}

VoidResult Store::setKeptValue(const QString &key, const QByteArray &value)
{
    const QByteArray k = keptKey(key);
    return d->write(
        [&](MDB_txn *txn) -> VoidResult {
            MDB_val mk{std::size_t(k.size()), const_cast<char *>(k.constData())};
            MDB_val v{std::size_t(value.size()), const_cast<char *>(value.constData())};
            if (const int rc = mdb_put(txn, d->meta, &mk, &v, 0); rc != MDB_SUCCESS)
                return mdbError(rc, QStringLiteral("write a kept value"));
            return {};
        },
        Impl::Nesting::Join);
}

VoidResult Store::removeAllObjects()
{
    d->noteWholeChange();
    return d->write([this](MDB_txn *txn) -> VoidResult {
        // The kept values go with the objects they were kept for.
        MDB_cursor *cursor = nullptr;
        if (const int opened = mdb_cursor_open(txn, d->meta, &cursor); opened != MDB_SUCCESS)
            return mdbError(opened, QStringLiteral("empty the kept values"));
        const QByteArray prefix = keptKey(QString());
        std::vector<QByteArray> kept;
        MDB_val k{std::size_t(prefix.size()), const_cast<char *>(prefix.constData())};
        MDB_val v{};
        for (int got = mdb_cursor_get(cursor, &k, &v, MDB_SET_RANGE);
             got == MDB_SUCCESS && k.mv_size >= std::size_t(prefix.size()) &&
             std::memcmp(k.mv_data, prefix.constData(), std::size_t(prefix.size())) == 0;
             got = mdb_cursor_get(cursor, &k, &v, MDB_NEXT))
            kept.emplace_back(static_cast<const char *>(k.mv_data), qsizetype(k.mv_size));
        mdb_cursor_close(cursor);
        for (const QByteArray &key : kept) {
            MDB_val mk{std::size_t(key.size()), const_cast<char *>(key.constData())};
            if (const int removed = mdb_del(txn, d->meta, &mk, nullptr); removed != MDB_SUCCESS)
                return mdbError(removed, QStringLiteral("empty the kept values"));
        }
        for (const auto &[id, info] : d->entities) {
            // Ids go on after the emptying: the box's last key stays in its id mark.
            int rc = keepIdMarkOfBox(txn, info, d->meta);
            if (rc == MDB_SUCCESS)
                rc = mdb_drop(txn, info.data, 0);
            for (std::size_t i = 0; rc == MDB_SUCCESS && i < info.indexes.size(); ++i)
                rc = mdb_drop(txn, info.indexes[i].dbi, 0);
            if (rc != MDB_SUCCESS)
                return mdbError(rc, QStringLiteral("empty %1").arg(QString::fromLatin1(info.def->name)));
        }
        return {};
    });
}

namespace
{

// A value too big for its leaf page lives on pages of its own. The first of them starts with a
// header LMDB trusts when the value is replaced or removed: it frees as many pages as the header
// counts, from the number it names. A damaged header would hand pages still in use, or past the
// end of the file, to later writes, so the store cannot be mended by taking that record out.
// LMDB does not say where a value lives; a value that starts just past a page's header is on
// pages of its own (a value kept in its leaf starts past the leaf's node table).
QString bigValueProblem(MDB_txn *txn, const MDB_val &value, unsigned pageSize)
{
    constexpr std::size_t kHeader = 16; // page number, padding, flags, page count
    const auto at = reinterpret_cast<std::uintptr_t>(value.mv_data);
    if (pageSize == 0 || value.mv_size == 0 || at < kHeader || (at - kHeader) % pageSize != 0)
        return {};
    std::uint64_t pageNumber = 0;
    std::uint16_t flags = 0;
    std::uint32_t pages = 0;
    const auto *header = static_cast<const char *>(value.mv_data) - kHeader;
    std::memcpy(&pageNumber, header, sizeof pageNumber);
    std::memcpy(&flags, header + 10, sizeof flags);
    std::memcpy(&pages, header + 12, sizeof pages);
    constexpr std::uint16_t kKind = 0x07; // branch, leaf or overflow
    constexpr std::uint16_t kOverflow = 0x04;
    const std::size_t needed = (kHeader - 1 + value.mv_size) / pageSize + 1;
    MDB_envinfo info{};
    if (mdb_env_info(mdb_txn_env(txn), &info) != MDB_SUCCESS)
        return {};
    if ((flags & kKind) != kOverflow || pages != needed || pageNumber < 2 ||
        pageNumber + pages - 1 > info.me_last_pgno)
        return QStringLiteral("the header of the pages holding a value of %1 bytes is damaged")
            .arg(value.mv_size);
    return {};
}

// Walks one database front to back: every key and value is read once, keys must rise, and no
// more entries may come than the database counts. `each` looks at an entry and names what is
// wrong with it, or returns an empty text.
VoidResult walkDatabase(MDB_txn *txn, MDB_dbi dbi, const QString &what,
                        const std::function<QString(const MDB_val &key, const MDB_val &value)> &each)
{
    MDB_stat st{};
    int rc = mdb_stat(txn, dbi, &st);
    if (rc != MDB_SUCCESS)
        return mdbError(rc, QStringLiteral("check %1").arg(what));
    ScopedCursor cursor;
    if ((rc = cursor.open(txn, dbi)) != MDB_SUCCESS)
        return mdbError(rc, QStringLiteral("check %1").arg(what));
    const auto damaged = [&what](const QString &why) {
        return makeError(errors::kCorrupt, QStringLiteral("%1 is damaged: %2").arg(what, why));
    };
    std::size_t seen = 0;
    std::string previous; // kept, not allocated anew for each key
    MDB_val k{};
    MDB_val v{};
    for (rc = mdb_cursor_get(cursor.get(), &k, &v, MDB_FIRST); rc == MDB_SUCCESS;
         rc = mdb_cursor_get(cursor.get(), &k, &v, MDB_NEXT_NODUP)) {
        if (++seen > st.ms_entries)
            return damaged(QStringLiteral("it holds more entries than its count of %1").arg(st.ms_entries));
        // LMDB's own order: bytes compared unsigned, a shorter key first on a tie.
        const std::string_view key(static_cast<const char *>(k.mv_data), k.mv_size);
        if (seen > 1 && !(std::string_view(previous) < key))
            return damaged(QStringLiteral("its keys are out of order"));
        previous.assign(key);
        std::size_t dups = 1;
        if (mdb_cursor_count(cursor.get(), &dups) != MDB_SUCCESS || dups == 0)
            dups = 1;
        if (dups > 1) {
            // The duplicates of a sorted index: each an id.
            seen += dups - 1;
            if (seen > st.ms_entries)
                return damaged(
                    QStringLiteral("it holds more entries than its count of %1").arg(st.ms_entries));
            for (std::size_t i = 0; i < dups; ++i) {
                if (const QString why = each(k, v); !why.isEmpty())
                    return damaged(why);
                if (i + 1 < dups && (rc = mdb_cursor_get(cursor.get(), &k, &v, MDB_NEXT_DUP)) != MDB_SUCCESS)
                    return rc == MDB_NOTFOUND
                               ? damaged(QStringLiteral("a key has fewer entries than it counts"))
                               : mdbError(rc, QStringLiteral("check %1").arg(what));
            }
        } else {
            if (const QString why = bigValueProblem(txn, v, st.ms_psize); !why.isEmpty())
                return damaged(why); // damage to the store's own pages: not one record's
            if (const QString why = each(k, v); !why.isEmpty())
                return damaged(why);
        }
    }
    if (rc != MDB_NOTFOUND)
        return mdbError(rc, QStringLiteral("check %1").arg(what));
    if (seen != st.ms_entries)
        return damaged(
            QStringLiteral("it holds %1 of the %2 entries it counts").arg(seen).arg(st.ms_entries));
    return {};
}

} // namespace

void readWholeRecord(const EntityDef &def, const RecordView &view)
{
    for (const PropertyDef &p : def.properties) {
        if (!view.has(p.id))
            continue;
        switch (p.type) {
        case PropertyType::String:
            (void)view.getString(p.id);
            break;
        case PropertyType::StringVector:
            (void)view.getStringList(p.id);
            break;
        case PropertyType::Date:
            (void)view.getDateMillis(p.id);
            break;
        case PropertyType::Double:
            (void)view.getDouble(p.id);
            break;
        case PropertyType::Bool:
            (void)view.getBool(p.id);
            break;
        case PropertyType::Long:
            (void)view.getLong(p.id);
            break;
        }
    }
}

namespace
{

// The id a stored record names when it is whole under that id (its checksum covers it) and
// that is another than `key`, a plausible id: the record of a damaged key. Else 0.
std::int64_t soundUnderOwnId(const EntityInfo &info, std::int64_t key, const MDB_val &stored)
{
    try {
        if (stored.mv_size <= kChecksumBytes)
            return 0;
        const RecordView raw(static_cast<const char *>(stored.mv_data), stored.mv_size - kChecksumBytes);
        const std::int64_t named = raw.has(1) ? raw.getLong(1) : 0;
        if (named <= 0 || named > kLargestId || named == key)
            return 0;
        readWholeRecord(*info.def, checkedView(info, named, stored));
        return named;
    } catch (const RecordError &) {
        return 0;
    }
}

// LMDB's list of free pages, which no box walk reaches: a damaged one hands later writes pages
// past the end of the file or pages still in use, so that every save after it fails (or
// overwrites what is stored). Each entry is a count, then that many page numbers.
VoidResult walkFreePages(Store::Impl &d, MDB_txn *txn)
{
    const auto damaged = [](const QString &why) {
        return makeError(errors::kCorrupt, QStringLiteral("The list of free pages is damaged: %1").arg(why));
    };
    MDB_envinfo info{};
    if (const int rc = mdb_env_info(d.env, &info); rc != MDB_SUCCESS)
        return mdbError(rc, QStringLiteral("check the free pages"));
    constexpr MDB_dbi kFreePages = 0;
    ScopedCursor cursor;
    int rc = cursor.open(txn, kFreePages);
    if (rc != MDB_SUCCESS)
        return mdbError(rc, QStringLiteral("check the free pages"));
    MDB_val k{};
    MDB_val v{};
    for (rc = mdb_cursor_get(cursor.get(), &k, &v, MDB_FIRST); rc == MDB_SUCCESS;
         rc = mdb_cursor_get(cursor.get(), &k, &v, MDB_NEXT)) {
        constexpr std::size_t kWord = sizeof(std::size_t);
        if (k.mv_size != kWord || v.mv_size < kWord || v.mv_size % kWord != 0)
            return damaged(QStringLiteral("an entry is malformed"));
        const auto *words = static_cast<const char *>(v.mv_data);
        std::size_t count = 0;
        std::memcpy(&count, words, kWord);
        if (count > v.mv_size / kWord - 1)
            return damaged(QStringLiteral("an entry counts more pages than it holds"));
        for (std::size_t i = 1; i <= count; ++i) {
            std::size_t page = 0;
            std::memcpy(&page, words + i * kWord, kWord);
            if (page < 2 || page > info.me_last_pgno)
                return damaged(QStringLiteral("page %1 lies outside the file").arg(page));
        }
    }
    if (rc != MDB_NOTFOUND)
        return mdbError(rc, QStringLiteral("check the free pages"));
    return {};
}

// The walk of every database of the store. With `collect`, a record that does not read is listed
// there and the walk goes on; without it, it fails the walk as damage.
VoidResult walkStore(Store::Impl &d, MDB_txn *txn, std::vector<Store::RecordProblem> *collect)
{
    if (VoidResult r = walkFreePages(d, txn); !r)
        return r;
    if (VoidResult r = walkDatabase(txn, d.meta, QStringLiteral("The store's own values"),
                                    [](const MDB_val &, const MDB_val &) { return QString(); });
        !r)
        return r;
    for (const auto &entry : d.entities) {
        const EntityInfo &info = entry.second;
        const QString name = QString::fromLatin1(info.def->name);
        VoidResult r = walkDatabase(
            txn, info.data, QStringLiteral("The box %1").arg(name),
            [&info, collect](const MDB_val &k, const MDB_val &v) -> QString {
                if (k.mv_size != 8)
                    return QStringLiteral("a key is not an id");
                const std::int64_t id = idOf(k);
                QString why;
                if (id <= 0 || id > kLargestId)
                    why = QStringLiteral("the key %1 is no id the store gives").arg(id);
                else
                    try {
                        const RecordView view = checkedView(info, id, v);
                        if (view.has(1) && view.getLong(1) != id)
                            why = QStringLiteral("the record under id %1 names id %2")
                                      .arg(id)
                                      .arg(view.getLong(1));
                        else
                            readWholeRecord(*info.def, view);
                    } catch (const RecordError &e) {
                        why = QString::fromUtf8(e.what());
                    }
                if (why.isEmpty())
                    return QString();
                if (collect) {
                    collect->push_back({info.def->id, id, why});
                    return QString();
                }
                return QStringLiteral("the record of id %1: %2").arg(id).arg(why);
            });
        if (!r)
            return r;
        for (const IndexInfo &index : info.indexes) {
            r = walkDatabase(
                txn, index.dbi,
                QStringLiteral("The index on %1.%2").arg(name, QString::fromLatin1(index.property->name)),
                [](const MDB_val &k, const MDB_val &v) -> QString {
                    return k.mv_size == 8 && v.mv_size == 8 ? QString()
                                                            : QStringLiteral("an entry is malformed");
                });
            if (!r)
                return r;
        }
    }
    return {};
}

} // namespace

VoidResult Store::verify()
{
    return d->read([this](MDB_txn *txn) { return walkStore(*d, txn, nullptr); });
}

Result<std::vector<Store::RecordProblem>> Store::findDamagedRecords()
{
    std::vector<RecordProblem> found;
    return d->read([&](MDB_txn *txn) -> Result<std::vector<RecordProblem>> {
        found.clear();
        if (VoidResult r = walkStore(*d, txn, &found); !r)
            return r.error();
        return found;
    });
}

VoidResult Store::setAsideRecords(const std::vector<RecordProblem> &records, const QString &keepFolder)
{
    if (records.empty())
        return {};
    if (!QDir().mkpath(keepFolder))
        return makeError(errors::kStore, QStringLiteral("Cannot create the folder %1.").arg(keepFolder));
    d->noteWholeChange();
    return d->write([&](MDB_txn *txn) -> VoidResult {
        std::set<int> boxes;
        for (const RecordProblem &problem : records) {
            const EntityInfo *info = d->entity(problem.entityId);
            if (!info)
                continue;
            IdKey key(problem.id);
            MDB_val k = key.val();
            MDB_val v{};
            int rc = mdb_get(txn, info->data, &k, &v);
            if (rc == MDB_NOTFOUND)
                continue;
            if (rc != MDB_SUCCESS)
                return mdbError(rc, QStringLiteral("set a damaged record aside"));
            QFile kept(QStringLiteral("%1/%2-%3.record")
                           .arg(keepFolder, QString::fromLatin1(info->def->name))
                           .arg(problem.id));
            if (!kept.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
                kept.write(static_cast<const char *>(v.mv_data), qint64(v.mv_size)) != qint64(v.mv_size) ||
                !kept.flush())
                return makeError(
                    errors::kStore,
                    QStringLiteral("Cannot keep the damaged record in %1.").arg(kept.fileName()));
            kept.close();
            // A record whole under the id it names, found under a damaged key, goes back under
            // its own id when that is free: it is kept, not lost with the key.
            const std::int64_t ownId = soundUnderOwnId(*info, problem.id, v);
            if (ownId != 0) {
                IdKey own(ownId);
                MDB_val ok = own.val();
                MDB_val free{};
                rc = mdb_get(txn, info->data, &ok, &free);
                if (rc != MDB_SUCCESS && rc != MDB_NOTFOUND)
                    return mdbError(rc, QStringLiteral("set a damaged record aside"));
                if (rc == MDB_NOTFOUND) {
                    const QByteArray bytes(static_cast<const char *>(v.mv_data), qsizetype(v.mv_size));
                    MDB_val back{std::size_t(bytes.size()), const_cast<char *>(bytes.constData())};
                    if ((rc = mdb_put(txn, info->data, &ok, &back, 0)) != MDB_SUCCESS)
                        return mdbError(rc, QStringLiteral("set a damaged record aside"));
                    qCWarning(lcStore).noquote()
                        << QStringLiteral(
                               "The record of %1 %2, found under the damaged key %3, is back under its id.")
                               .arg(QString::fromLatin1(info->def->name))
                               .arg(ownId)
                               .arg(problem.id);
                }
            }
            // Its id stays given out: a later record never takes it.
            if ((rc = keepIdMark(txn, *info, d->meta, problem.id)) != MDB_SUCCESS ||
                (rc = mdb_del(txn, info->data, &k, nullptr)) != MDB_SUCCESS)
                return mdbError(rc, QStringLiteral("set a damaged record aside"));
            boxes.insert(problem.entityId);
        }
        // The index entries of a record that does not read cannot be told; the indexes of its box
        // are built again from what remains.
        for (const int entityId : boxes) {
            const EntityInfo &info = *d->entity(entityId);
            for (const IndexInfo &index : info.indexes) {
                std::int64_t skipped = 0;
                if (VoidResult built = buildIndex(txn, info, index, skipped); !built)
                    return built;
            }
        }
        return {};
    });
}

Result<std::int64_t> Store::copyReadableRecords(
    Store &target, int fromEntity, std::int64_t fromId, const QStringList &skip, int batch,
    const std::function<void(int entityId, std::int64_t id, bool saved)> &progress, std::int64_t *unread)
{
    std::int64_t copied = 0;
    const auto missed = [unread](std::int64_t n = 1) {
        if (unread && n > 0)
            *unread += n;
    };
    std::vector<std::pair<std::int64_t, QByteArray>> pending;
    int pendingEntity = 0;
    std::optional<Error> targetFailed; // the new store refused a write: the copy ends
    const auto flush = [&]() -> VoidResult {
        if (pending.empty())
            return {};
        const std::int64_t last = pending.back().first;
        for (auto &[id, record] : pending) {
            // One by one: a record the new store refuses (a unique value held twice) is left out alone.
            if (Result<std::int64_t> put = BoxCore(&target, pendingEntity).put(id, record, PutMode::Put); put)
                ++copied;
            else if (put.error().code == errors::kFull || put.error().code == errors::kStore)
                return put.error();
            else {
                missed();
                qCWarning(lcStore).noquote() << "Not copied:" << put.error().toString();
            }
        }
        pending.clear();
        if (progress)
            progress(pendingEntity, last, true);
        return {};
    };
    for (const auto &[entityId, info] : d->entities) {
        if (entityId < fromEntity)
            continue;
        const std::int64_t startId = entityId == fromEntity ? std::max<std::int64_t>(fromId, 1) : 1;
        const QString name = QString::fromLatin1(info.def->name);
        // The box is walked as its tree holds it, key after key, not id after id: a damaged key
        // (far past the last id, or out of order) costs one record, not a walk over every id up
        // to it. What the walk meets is counted against the entries the box says it holds, so a
        // leaf the tree no longer reaches shows as records missing.
        const VoidResult walked = d->read([&](MDB_txn *txn) -> VoidResult {
            MDB_stat st{};
            int rc = mdb_stat(txn, info.data, &st);
            if (rc != MDB_SUCCESS)
                return mdbError(rc, QStringLiteral("read %1").arg(name));
            ScopedCursor cursor;
            if ((rc = cursor.open(txn, info.data)) != MDB_SUCCESS)
                return mdbError(rc, QStringLiteral("read %1").arg(name));
            // Ids met before, so that a leaf the tree reaches twice is taken once.
            std::unordered_set<std::int64_t> seen;
            std::int64_t met = 0; // entries met, whether they read or not
            // A tree whose pages lead back into themselves is left once it has shown far more
            // entries than it counts.
            const std::uint64_t enough = 2 * std::uint64_t(st.ms_entries) + 1024;
            IdKey startKey(startId);
            MDB_val k = startKey.val();
            MDB_val v{};
            for (rc = mdb_cursor_get(cursor.get(), &k, &v, startId > 1 ? MDB_SET_RANGE : MDB_FIRST);
                 rc == MDB_SUCCESS; rc = mdb_cursor_get(cursor.get(), &k, &v, MDB_NEXT)) {
                if (std::uint64_t(met) >= enough)
                    return makeError(
                        errors::kCorrupt,
                        QStringLiteral("The box %1 shows more entries than it counts.").arg(name));
                ++met;
                if (k.mv_size != 8) {
                    missed();
                    continue;
                }
                const std::int64_t id = idOf(k);
                if (id < startId || !seen.insert(id).second)
                    continue; // met before: a page reached twice
                if (skip.contains(QStringLiteral("%1:%2").arg(entityId).arg(id))) {
                    missed();
                    continue;
                }
                if (progress)
                    progress(entityId, id, false);
                QByteArray record;
                try {
                    const RecordView view = checkedView(info, id, v);
                    if (view.has(1) && view.getLong(1) != id)
                        throw RecordError("the record names another id");
                    readWholeRecord(*info.def, view);
                    record = QByteArray(static_cast<const char *>(v.mv_data),
                                        qsizetype(v.mv_size - kChecksumBytes));
                } catch (const RecordError &) {
                    missed();
                    continue;
                }
                if (pendingEntity != entityId) {
                    if (VoidResult r = target.runInWriteTransaction(flush); !r) {
                        targetFailed = r.error();
                        return r;
                    }
                    pendingEntity = entityId;
                }
                pending.emplace_back(id, std::move(record));
                if (int(pending.size()) >= batch)
                    if (VoidResult r = target.runInWriteTransaction(flush); !r) {
                        targetFailed = r.error();
                        return r;
                    }
            }
            if (rc != MDB_NOTFOUND)
                return mdbError(rc, QStringLiteral("read %1").arg(name));
            // Counted only for a walk from the box's start; one that resumes past a record that
            // stopped an earlier walk is not whole anyway.
            if (startId == 1 && std::uint64_t(seen.size()) != std::uint64_t(st.ms_entries)) {
                qCWarning(lcStore).noquote()
                    << QStringLiteral("The box %1 counts %2 entries; its tree shows %3.")
                           .arg(name)
                           .arg(st.ms_entries)
                           .arg(seen.size());
                missed(std::max<std::int64_t>(std::int64_t(st.ms_entries) - std::int64_t(seen.size()), 1));
            }
            return {};
        });
        if (targetFailed)
            return *targetFailed;
        if (!walked) {
            // The walk met a page it cannot read: what follows in this box is missing.
            qCWarning(lcStore).noquote() << "The walk of" << name << "stopped:" << walked.error().toString();
            missed();
        }
    }
    if (VoidResult r = target.runInWriteTransaction(flush); !r)
        return r.error();
    return copied;
}

void Store::stopWrites()
{
    d->damaged = true;
}

void Store::Impl::noteFailure(const Error &error)
{
    const bool page = error.code == errors::kCorrupt;
    if (!page && error.code != errors::kRecord)
        return;
    damaged = damaged || page;
    if (reported)
        return;
    reported = true;
    QFile marker(directory + QLatin1Char('/') + QLatin1String(Store::kDamageMarker));
    if (marker.open(QIODevice::WriteOnly | QIODevice::Truncate))
        marker.write(error.toString().toUtf8());
    if (onDamage)
        onDamage(error);
}

bool Store::Impl::growMap()
{
    MDB_envinfo info{};
    if (!writeStack.empty() || readDepth > 0 || mdb_env_info(env, &info) != MDB_SUCCESS)
        return false;
    const std::size_t now = info.me_mapsize;
    const std::size_t grown = now > maxMapSize / 2 ? maxMapSize : now * 2;
    if (grown <= now)
        return false;
    // LMDB takes a new map size only with no transaction of this process open.
    if (readTxn) {
        mdb_txn_abort(readTxn);
        readTxn = nullptr;
    }
    if (const int rc = mdb_env_set_mapsize(env, grown); rc != MDB_SUCCESS) {
        qCWarning(lcStore).noquote() << "The store's map could not grow:"
                                     << QString::fromLocal8Bit(mdb_strerror(rc));
        return false;
    }
    qCInfo(lcStore).noquote()
        << QStringLiteral("The store's map grew from %1 to %2 MiB.").arg(now >> 20).arg(grown >> 20);
    checkDisk();
    return true;
}

void Store::Impl::releaseMappedPages()
{
#if defined(Q_OS_LINUX)
    // LMDB does not tell where it mapped the file; the process's list of maps does.
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    const QByteArray file = QFile::encodeName(QDir(directory).canonicalPath() + QStringLiteral("/data.mdb"));
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 6 || fields[5] != file || !fields[1].startsWith("r--s"))
            continue;
        const QList<QByteArray> range = fields[0].split('-');
        bool okFrom = false;
        bool okTo = false;
        const quintptr from = range.value(0).toULongLong(&okFrom, 16);
        const quintptr to = range.value(1).toULongLong(&okTo, 16);
        if (!okFrom || !okTo || to <= from)
            continue;
        // The map is read-only and shared with the file: dropping its pages loses nothing.
        if (madvise(reinterpret_cast<void *>(from), to - from, MADV_DONTNEED) != 0)
            qCDebug(lcStore).noquote() << "The store's pages were not let go:" << qt_error_string(errno);
    }
#endif
}

void Store::Impl::checkDisk()
{
    commitsSinceDiskCheck = 0;
    const std::int64_t available = QStorageInfo(directory).bytesAvailable();
    if (available < 0)
        return;
    if (available >= diskMargin) {
        lowDiskTold = false;
        return;
    }
    if (lowDiskTold)
        return;
    lowDiskTold = true;
    qCWarning(lcStore).noquote()
        << QStringLiteral("The disk of the store has %1 MiB left.").arg(available >> 20);
    if (onLowDisk)
        onLowDisk(available);
}

void Store::setLowDiskHandler(std::function<void(std::int64_t)> handler)
{
    d->onLowDisk = std::move(handler);
    d->lowDiskTold = false;
    d->checkDisk();
}

std::size_t Store::mapSize() const
{
    MDB_envinfo info{};
    mdb_env_info(d->env, &info);
    return info.me_mapsize;
}

void Store::setDamageHandler(std::function<void(const Error &)> handler)
{
    d->onDamage = std::move(handler);
}

bool Store::damaged() const
{
    return d->damaged;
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
