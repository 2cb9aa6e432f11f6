#pragma once

#include <QDateTime>
#include <QString>

#include <compare>
#include <optional>

namespace zelu
{

// A point in time to the microsecond. QDateTime stops at milliseconds, and several of our JSON
// forms round-trip microseconds, so times are held as microseconds since the Unix epoch.
class Timestamp
{
public:
    Timestamp() = default;
    // The farthest date from the epoch, either way, that is read from outside or stored: 100
    // million days, as the store's records and every peer's date type take it.
    static constexpr qint64 kMaxMillis = 8'640'000'000'000'000;
    static Timestamp fromMicros(qint64 us) { return Timestamp(us); }
    static Timestamp fromMillis(qint64 ms) { return Timestamp(ms * 1000); }
    static Timestamp fromDateTime(const QDateTime &dt) { return fromMillis(dt.toMSecsSinceEpoch()); }
    static Timestamp now();

    qint64 micros() const { return m_us; }
    // Milliseconds, truncated toward zero (1.5 ms before the epoch is -1).
    qint64 millis() const { return m_us / 1000; }
    QDateTime toLocal() const;
    QDateTime toUtc() const;

    // "yyyy-MM-ddTHH:mm:ss.mmm" in local time, followed by three more digits when the
    // microseconds are not zero; no zone suffix.
    QString toIsoLocal() const;
    // The same with a blank in place of the "T": "2024-01-02 10:04:05.123".
    QString toLocalString() const;
    // The same in UTC with a trailing "Z".
    QString toIsoUtc() const;
    // Any ISO-8601 date or date-time; without a zone it is local time. Empty on bad text.
    static std::optional<Timestamp> parseIso(const QString &text);

    Timestamp addMicros(qint64 us) const { return Timestamp(m_us + us); }
    Timestamp addMillis(qint64 ms) const { return Timestamp(m_us + ms * 1000); }

    auto operator<=>(const Timestamp &) const = default;

private:
    explicit Timestamp(qint64 us) : m_us(us) {}
    qint64 m_us = 0;
};

} // namespace zelu
