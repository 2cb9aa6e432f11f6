#pragma once

#include "box.h"
#include "common/result.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <memory>

namespace zelu::store
{

struct StoreOptions {
    std::size_t mapSize = 0; // the most the store may hold, in bytes; 0: 1 GiB (256 MiB on 32-bit)
};

// The terminal's object store: an LMDB environment in one directory, with one box per entity of
// the model (and of any entity registered with registerExtraEntity() before opening). Records
// persist across runs. All calls are synchronous and belong to one thread.
class Store
{
public:
    // Opens (creating when missing) the store in `directory`. Errors: "store.open" (the
    // directory or environment cannot be opened), "store.corrupt" (the files are not a readable
    // store), "store.model" (written by a program with another model or format).
    static Result<std::unique_ptr<Store>> open(const QString &directory, const StoreOptions &options = {});
    ~Store();
    Store(const Store &) = delete;
    Store &operator=(const Store &) = delete;

    template <class T> Box<T> box() { return Box<T>(this); }

    // Runs `work` in one write transaction: every box call made inside joins it, and it is
    // committed when work returns success. A failed Result or an exception from work aborts
    // everything written inside (the exception is turned into a "store.aborted" error). Calls
    // may nest; an inner one commits into the outer.
    VoidResult runInWriteTransaction(const std::function<VoidResult()> &work);

    // Empties every box in one transaction.
    VoidResult removeAllObjects();

    QString directory() const;
    bool inWriteTransaction() const;

    struct Impl;
    Impl &impl() { return *d; }

private:
    explicit Store(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};

} // namespace zelu::store
