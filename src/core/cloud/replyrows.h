#pragma once

#include "common/json.h"
#include "common/result.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace zelu::cloud
{

// A row of a reply that did not read on its own: the text of its identity members as far as
// they read (each "" when not), why it did not read, and its first bytes for the log.
struct UnreadRow {
    QString orderId;
    QString orderGuid;
    QString barcode;
    QString reason;
    QByteArray head;
};

// The rows of a query's reply ({"data": [row, ...]}), each read on its own: one row that does not
// read (text that is no UTF-8, nesting past json::kMaxDepth, a row longer than the reply the
// terminal reads) is set apart and the rows beside it are read all the same.
struct ReplyRows {
    std::vector<Json> rows;       // the rows that read, in the reply's order
    std::vector<UnreadRow> unread; // the rows that did not
    // The reply stopped before its list of rows ended (it was longer than the terminal reads, or
    // its connection closed early): the rows after the last whole one were not read, the one it
    // stopped inside included (they are offered again once the rows before them are taken).
    bool cut = false;
};

// Reads a reply body. `cut`: the body is the start of a longer reply. The whole text is first
// read as it is; only when that fails is it split into its rows by a scan that finds each row's
// bytes without reading them (in time linear in the reply's length, however its rows are
// broken), and each row read strictly by itself. A row the reply stops inside is never given as
// read. A body that is no object holding a list of rows (nor an empty object) is refused with the
// reason.
Result<ReplyRows> readReplyRows(const QByteArray &body, bool cut = false);

} // namespace zelu::cloud
