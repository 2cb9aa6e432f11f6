#pragma once

#include <QLayout>
#include <QList>

namespace zelu::ui
{

// Buttons side by side that carry on in a new row when the width runs out, so a row of picture
// buttons never makes its page scroll sideways. Each item keeps its own size hint.
class FlowRow : public QLayout
{
public:
    explicit FlowRow(QWidget *parent = nullptr, int spacing = 6);
    ~FlowRow() override;

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    // Lays the items out in `rect` (only measures when `apply` is false); the height used.
    int place(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> m_items;
    int m_gap;
};

} // namespace zelu::ui
