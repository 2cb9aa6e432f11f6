/*
 * Plays PC-speaker tones through the console's KIOCSOUND call, after logging every request in the
 * single instance's list.
 */
#include "beeper.h"

#include <QThread>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>
#if __has_include(<linux/kd.h>)
#include <linux/kd.h>
#endif

namespace zelu::platform {

Beeper &Beeper::instance()
{
    static Beeper beeper;
    return beeper;
}

void Beeper::tone(int frequency, int durationMs)
{
    // Logged before any check, so a disabled device or a zero frequency still leaves a record.
    m_requests.append(Tone{frequency, durationMs});
    if (!m_deviceEnabled || frequency <= 0)
        return;
#ifdef KIOCSOUND
    const int fd = ::open("/dev/console", O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return; // no speaker we may use: stay silent
    // KIOCSOUND takes a divisor of the 1193180 Hz timer clock: 1000 Hz gives 1193; 0 stops the
    // sound.
    if (::ioctl(fd, KIOCSOUND, int(1193180 / frequency)) == 0) {
        QThread::msleep(static_cast<unsigned long>(durationMs));
        ::ioctl(fd, KIOCSOUND, 0);
    }
    ::close(fd);
#endif
}

} // namespace zelu::platform
