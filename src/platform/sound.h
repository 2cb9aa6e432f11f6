#pragma once

#include <QString>

namespace zelu {

// The kinds of feedback sound; their positions choose the tone pattern.
enum class SoundEnum { beep, buttonTing, fail };

// One 100 ms tone of the frequency, started 1 ms later from the event loop.
void beep(int frequency);
// beep: 250 Hz; buttonTing: 750 Hz then 850 Hz; fail: 1500 Hz. `word` does not change the sound.
void playSound(SoundEnum sound = SoundEnum::beep, const QString &word = {});

} // namespace zelu
