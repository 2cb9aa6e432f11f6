#pragma once

#include "order/posholdprocessmodel.h"

#include "ui/common/touchdialog.h"

#include <optional>
#include <vector>

namespace zelu
{
class PosScreenState;
}

namespace zelu::ui
{

// The chooser of the order to show: the held-bill slots (kind 1) or the tables waiting for
// payment (kind 2), one card each. A tap closes it with that card's order.
class HoldBillPage : public TouchDialog
{
    Q_OBJECT
public:
    HoldBillPage(PosScreenState &state, int kind, QWidget *parent = nullptr);

    const std::vector<PosHoldProcessModel> &choices() const { return m_choices; }
    std::optional<PosHoldProcessModel> chosen() const { return m_chosen; }
    void choose(int index);

private:
    QString cardTitle(const PosHoldProcessModel &hold) const;
    QString cardBody(const PosHoldProcessModel &hold) const;

    const PosScreenState &m_state;
    int m_kind;
    std::vector<PosHoldProcessModel> m_choices;
    std::optional<PosHoldProcessModel> m_chosen;
};

} // namespace zelu::ui
