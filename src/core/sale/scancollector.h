#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace zelu
{

// Tells a keyboard-wedge scanner from a person: a scanner types a whole code within a few
// milliseconds per key and ends it with Enter. Characters are collected while they come fast;
// a pause longer than the gap drops what was collected before the next key, so a slow typist's
// Enter hands over an empty text. The caller decides which keys reach it (never the number
// block, never keys typed into a text field).
class ScanCollector
{
public:
    using Clock = std::function<std::int64_t()>; // milliseconds, only differences matter

    static constexpr int defaultGapMs = 200;

    explicit ScanCollector(Clock clock = {}, int gapMs = defaultGapMs);

    // A printable character of the main keyboard; true when it begins a new burst (nothing was
    // collected before it, or what was is dropped as stale).
    bool addCharacter(const QString &character);
    // The main Enter key: the collected text, emptied.
    QString enter();
    // Drops what was collected (focus moved into a text field, the screen went out of view).
    void reset();

    const QString &collected() const { return m_buffer; }

private:
    void dropIfStale();

    Clock m_clock;
    int m_gapMs;
    QString m_buffer;
    std::optional<std::int64_t> m_lastKeyMs;
};

} // namespace zelu
