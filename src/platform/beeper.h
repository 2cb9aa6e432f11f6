#pragma once

#include <QList>

#include <functional>

namespace zelu::platform {

// The PC speaker: a tone of a frequency for a duration. On a machine without a speaker device it
// plays nothing. Every request is kept in a log so the patterns can be checked without a sound
// device.
class Beeper
{
public:
    struct Tone {
        int frequency;
        int durationMs;
    };

    static Beeper &instance();

    // Blocks for the length of the tone when a speaker is there.
    void tone(int frequency, int durationMs);

    const QList<Tone> &requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }
    // Tests and headless runs turn the device off; the requests are still recorded.
    void setDeviceEnabled(bool enabled) { m_deviceEnabled = enabled; }

private:
    QList<Tone> m_requests;
    bool m_deviceEnabled = true;
};

} // namespace zelu::platform
