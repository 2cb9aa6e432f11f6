#pragma once

#include "common/json.h"
#include "common/result.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

#include <vector>

namespace zelu::standin
{

// The master data of the stand-in with the time of every change, as the back office keeps it for
// the terminals' incremental pulls. Times run on a clock of its own that starts at a fixed moment
// and moves one second per change, so every change is later than every mark a terminal holds.
class MasterChanges
{
public:
    // The six modules in the order the terminal pulls them.
    static const QStringList &moduleNames();

    // Every row of each module, as of the start time; removals are forgotten.
    void load(const QMap<QString, Json> &rowsByModule);

    // Adds or replaces rows by "guidfixed", and removes the rows of the keys; one change time.
    // Fails on an unknown module or a row without a text "guidfixed".
    VoidResult change(const QString &module, const Json &upserts, const QStringList &removedKeys);

    // Replaces the row of the same "guidfixed" and keeps its change time, as a back office does
    // that serves a row it had sent broken in its sound form again. Fails on an unknown row.
    VoidResult correct(const QString &module, const Json &row);

    // {"<module>": "<last change, ISO-8601 UTC with milliseconds>", ...} for every module.
    Json status() const;

    // The page of the changes after `since` (rows removed and rows new or changed), as the
    // member {"remove": [...], "new": [...]}; the removed rows come first in the paging order.
    Result<Json> page(const QString &module, const QDateTime &since, qint64 offset, qint64 limit) const;

    // The rows of a module in force, in their order.
    Json rows(const QString &module) const;

    // A catalogue of `count` generated products (Thai and English names, options, several prices,
    // a picture address) that replaces the module "productbarcode", and a category per hundred.
    void generateCatalogue(qint64 count);

private:
    struct Entry {
        QString key;
        Json row;
        QDateTime changed;
        bool removed = false;
    };
    QDateTime tick();
    const std::vector<Entry> &entries(const QString &module) const;

    QMap<QString, std::vector<Entry>> m_modules;
    QDateTime m_clock;
};

} // namespace zelu::standin
