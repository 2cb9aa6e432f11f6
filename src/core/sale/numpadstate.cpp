/*
 * Keeps the pad's text and signals every change. submit emits submitted with the text first, then
 * clears it, so listeners next get an empty changed.
 */
#include "numpadstate.h"

namespace zelu
{

void NumPadState::addValue(const QString &character)
{
    m_text += character;
    Q_EMIT changed(m_text);
}

void NumPadState::backspace()
{
    if (m_text.isEmpty())
        return;
    m_text.chop(1);
    Q_EMIT changed(m_text);
}

void NumPadState::clear()
{
    m_text.clear();
    Q_EMIT changed(m_text);
}

void NumPadState::submit()
{
    const QString text = m_text;
    Q_EMIT submitted(text);
    clear();
}

} // namespace zelu
