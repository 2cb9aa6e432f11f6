#pragma once

#include <QObject>

namespace zelu {

// The state holder of the server selection. Nothing sends it events yet beyond these two.
class ServerBloc : public QObject
{
    Q_OBJECT
public:
    enum class State { ServerInitial, ServerSelectStop };

    explicit ServerBloc(QObject *parent = nullptr) : QObject(parent) {}
    State state() const { return m_state; }

    void serverSelect() {} // handled without a state change
    void serverSelectFinish();

Q_SIGNALS:
    void stateChanged(zelu::ServerBloc::State state);

private:
    State m_state = State::ServerInitial;
};

} // namespace zelu
