#pragma once

#include "common/result.h"

#include <QByteArray>
#include <QString>

namespace zelu::promptpay
{

// The PromptPay payload of a Thai QR: the merchant-presented QR format of EMVCo, a list of
// tag-length-value fields, closed by a CRC-16/CCITT-FALSE over the whole text and its own tag.

enum class TargetKind { mobile, taxId, eWallet };

struct Target {
    TargetKind kind = TargetKind::mobile;
    QString value; // as it goes into the payload: 13 digits ("0066" + the mobile number), 13 or 15
};

// Reads a target: a Thai mobile number (10 digits starting with 0, or 66 and its 9 digits), a
// 13-digit tax or national id, or a 15-digit e-wallet id. Blanks and dashes are ignored; anything
// else fails, so no payload ever names no account or a wrong one.
Result<Target> parseTarget(const QString &text);

// CRC-16/CCITT-FALSE (polynomial 0x1021, start 0xFFFF, no reflection, no final XOR).
quint16 crc16(const QByteArray &bytes);

// The payload for a target and an amount in whole satang, above 0, written with two decimals.
// Fails for a malformed target or an amount of 0 or below.
Result<QString> payload(const QString &target, qint64 satang);

} // namespace zelu::promptpay
