/*
 * Moves the server selection to its stop state and announces it.
 */
#include "serverbloc.h"

namespace zelu {

void ServerBloc::serverSelectFinish()
{
    m_state = State::ServerSelectStop;
    Q_EMIT stateChanged(m_state);
}

} // namespace zelu
