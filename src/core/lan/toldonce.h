#pragma once

#include <QSet>
#include <QString>

#include <deque>

namespace zelu::lan
{

// What the cashier and the log have been told of, by key, so that a thing offered again at every
// run (a row of the online-ordering service that nobody can mark taken) is told once while it
// keeps coming. It holds the last `capacity` keys: past that the one told longest ago is
// forgotten first (and told again should it still come back), never all at once.
class ToldOnce
{
public:
    explicit ToldOnce(qsizetype capacity) : m_capacity(capacity) {}

    // True the first time `key` is given, which is then remembered; false while it is remembered.
    bool firstTime(const QString &key);
    // Forgets every key but these (those still offered).
    void keepOnly(const QSet<QString> &keys);
    bool contains(const QString &key) const { return m_keys.contains(key); }
    qsizetype size() const { return m_keys.size(); }

private:
    qsizetype m_capacity;
    QSet<QString> m_keys;
    std::deque<QString> m_order; // oldest first
};

} // namespace zelu::lan
