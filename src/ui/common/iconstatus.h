#pragma once

#include <QWidget>

namespace zelu::ui
{

// A small status picture of the title bar ("internet_connect", "thermal_printer") with a dot
// over its lower right corner: green when `on`, red otherwise.
class IconStatus : public QWidget
{
    Q_OBJECT
public:
    IconStatus(const QString &name, bool on, QWidget *parent = nullptr);

    void setOn(bool on);
    bool isOn() const { return m_on; }
    QSize sizeHint() const override { return {30, 24}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_picture;
    bool m_on;
};

} // namespace zelu::ui
