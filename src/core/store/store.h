#pragma once

#include "box.h"
#include "common/result.h"

#include <QString>

#include <functional>
#include <memory>

namespace zelu::store
{

// The terminal's object store: an LMDB environment in one directory, with one box per entity of
// the model (and of any entity registered with registerExtraEntity() before opening). Records
// persist across runs. All calls are synchronous and belong to one thread.
class Store
{
public:
    // Opens (creating when missing) the store in `directory`. Errors: "store.open" (the
    // directory or environment cannot be opened), "store.corrupt" (the files are not a readable
    // store), "store.model" (written by a program with another model or format).
    static Result<std::unique_ptr<Store>> open(const QString &directory);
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
