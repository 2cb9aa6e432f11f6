#pragma once

#include "localserver.h"

#include <QHttpServerRequest>

namespace zelu::lan
{

// Who reads: any paired or registered device may read, but only a paired staff device may have
// "get_table" make the split table it asks for; for every other reader a GET changes nothing. A
// device of the shop's network that is neither reads only the kitchen display's lines (any other
// command is answered 403).
enum class GetReader { device, staffDevice, kitchenDisplay };

// Serves one GET: "/scan" answers this terminal's device record; any other path runs the command
// carried Base64-encoded after "json=" in its query. A request that cannot be read, or a failing
// store query, is an error (no partial reply).
Result<Reply> serveGet(const QHttpServerRequest &request, GetReader reader);

// The same for a path and a raw (percent-encoded) query, for tests and benchmarks.
Result<Reply> serveGet(const QString &path, const QByteArray &rawQuery, GetReader reader = GetReader::device);

// Runs one decoded command.
Result<Reply> runGetCommand(const QString &code, const QString &argument,
                            GetReader reader = GetReader::device);

// The folder "<documents>/<name>/<yyyyMMdd>", made when missing.
Result<QString> createPath(const QString &name, const QDate &date);

} // namespace zelu::lan
