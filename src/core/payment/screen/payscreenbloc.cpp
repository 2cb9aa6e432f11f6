/*
 * Sets the refresh-finished state and emits it again on every refresh.
 */
#include "payscreenbloc.h"

namespace zelu
{

void PayScreenBloc::refresh()
{
    m_state = State::PayScreenRefreshFinish;
    Q_EMIT stateChanged(m_state);
}

} // namespace zelu
