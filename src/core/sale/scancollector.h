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
//
// A key's moment is the time the window system stamped on its event when it carries one (the
// moment the key went down, whatever the program was busy with then); a key without a stamp
// is timed by the clock as it arrives, and so is a key whose stamp cannot be compared with the
// last one's (one of the two had none, or the stamp went back).
class ScanCollector
{
public:
    using Clock = std::function<std::int64_t()>; // milliseconds, only differences matter

    // The sale screen's collection of scans: a person slower than five keys a second hands
    // over nothing.
    static constexpr int defaultGapMs = 200;
    // A scanner's pace: a keyboard-wedge scanner types a key every 1 to 20 ms, and the 8 ms at
    // which the keyboard port is polled can stretch one gap to 28 ms; a person leaves 50 ms or
    // more between two keys, and a fast typist's quickest pair of keys (two fingers rolling
    // over) comes 30 ms apart. Keys this close together are a scanner's; the pads and the cash
    // tab refuse such a burst as a scan and take anything slower as typing.
    static constexpr int scannerPaceMs = 28;

    explicit ScanCollector(Clock clock = {}, int gapMs = defaultGapMs);

    // A printable character of the main keyboard, with its event's stamp (0 for none); true
    // when it begins a new burst (nothing was collected before it, or what was is dropped as
    // stale).
    bool addCharacter(const QString &character, std::uint64_t stampMs = 0);
    // The main Enter key: the collected text, emptied.
    QString enter(std::uint64_t stampMs = 0);
    // Drops what was collected (focus moved into a text field, the screen went out of view).
    void reset();

    const QString &collected() const { return m_buffer; }

private:
    void dropIfStale(std::uint64_t stampMs);

    Clock m_clock;
    int m_gapMs;
    QString m_buffer;
    std::optional<std::int64_t> m_lastKeyMs;
    bool m_lastStamped = false;       // the last key's moment came from its event, not the clock
    std::int64_t m_lastArrivalMs = 0; // the clock when the last key arrived, stamped or not
};

} // namespace zelu
