/*
 * Maps feedback sounds to tone patterns on the PC speaker.
 */
#include "sound.h"

#include "beeper.h"

#include <QCoreApplication>
#include <QTimer>

namespace zelu {

void beep(int frequency)
{
    // Deferred through the event loop so the caller returns at once; the tone still blocks that
    // loop while it plays.
    QTimer::singleShot(1, QCoreApplication::instance(),
                       [frequency] { platform::Beeper::instance().tone(frequency, 100); });
}

void playSound(SoundEnum sound, const QString &word)
{
    Q_UNUSED(word);
    auto &b = platform::Beeper::instance();
    switch (sound) {
    case SoundEnum::beep:
        b.tone(250, 100);
        break;
    case SoundEnum::buttonTing:
        // The two tones play back to back, holding the caller for about 200 ms.
        b.tone(750, 100);
        b.tone(850, 100);
        break;
    default:
        b.tone(1500, 100);
        break;
    }
}

} // namespace zelu
