/*
 * Remembers keys in a set for lookup and a deque for age, and drops the oldest until below
 * capacity before storing each new key.
 */
#include "toldonce.h"

#include <algorithm>

namespace zelu::lan
{

bool ToldOnce::firstTime(const QString &key)
{
    if (m_keys.contains(key))
        return false;
    // With a capacity of 0 or less, every held key is dropped and the new one is still stored.
    while (!m_order.empty() && m_keys.size() >= m_capacity) {
        m_keys.remove(m_order.front());
        m_order.pop_front();
    }
    m_keys.insert(key);
    m_order.push_back(key);
    return true;
}

void ToldOnce::keepOnly(const QSet<QString> &keys)
{
    std::erase_if(m_order, [&](const QString &key) { return !keys.contains(key); });
    m_keys.intersect(keys);
}

} // namespace zelu::lan
