#pragma once

#include "cloud/httpcall.h"
#include "common/json.h"
#include "common/result.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace zelu::gateway
{

// The time-outs of every QR gateway call: a status check that hangs must not hold the next one,
// and a QR request that never answers must not keep the dialog waiting for ever. Tests shorten
// them.
cloud::Timeouts &gatewayTimeouts();

// An amount in whole satang as the gateways take it: a decimal without trailing zeros (15000 is
// "150", 9950 "99.5", 9905 "99.05").
QString decimalText(qint64 satang);
// A decimal text as the gateways send it ("150", "150.00", "99.5") in whole satang; nothing
// for a text that is not such a number or has more than two decimals that are not zero.
std::optional<qint64> satangFromDecimal(const QString &text);

// The base address of a gateway from its setting. It must be https, except for a gateway on
// this machine (a stand-in), so that keys never travel in the clear.
Result<QUrl> gatewayBase(const QString &settingValue, const QString &gatewayName);

// A text setting of the key-value store, "" when absent.
QString settingText(const QString &key);

// The error of a call that did not bring a usable reply: the network layer's words or the status,
// with the reply's own text when one came (never a request header).
Error callError(const cloud::HttpReply &reply);

} // namespace zelu::gateway
