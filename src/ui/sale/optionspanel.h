#pragma once

#include <QScrollArea>

namespace zelu
{
class PosScreenState;
}

namespace zelu::ui
{

// The option groups of the product last touched, beside the order list: each choice ticked when
// the active line carries it; a tap ticks or unticks it on the active line.
class OptionsPanel : public QScrollArea
{
    Q_OBJECT
public:
    OptionsPanel(PosScreenState &state, QWidget *parent = nullptr);
    void refresh();

private:
    PosScreenState &m_state;
};

} // namespace zelu::ui
