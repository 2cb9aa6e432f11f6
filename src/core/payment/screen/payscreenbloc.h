#pragma once

#include <QObject>

namespace zelu
{

// The one state holder through which every payment tab tells the payment screen that the
// payment record changed. Each refresh gives a new "refresh finished" state, so two refreshes in
// a row both reach the screen.
class PayScreenBloc : public QObject
{
    Q_OBJECT
public:
    enum class State { PayScreenInitial, PayScreenRefreshFinish };

    explicit PayScreenBloc(QObject *parent = nullptr) : QObject(parent) {}
    State state() const { return m_state; }

    // The PayScreenRefresh event.
    void refresh();

Q_SIGNALS:
    void stateChanged(zelu::PayScreenBloc::State state);

private:
    State m_state = State::PayScreenInitial;
};

} // namespace zelu
