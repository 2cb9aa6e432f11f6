#pragma once

#include <QDialog>

class QPushButton;

namespace zelu::ui
{

// A dialog a cashier can leave by touch alone: it lies over its whole parent window as a dim
// veil with the content on a panel in the middle; the panel's close button, or a tap on the veil
// outside the panel, closes it as Escape does (rejected). The content's layout goes on body().
class TouchDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TouchDialog(QWidget *parent = nullptr);

    QWidget *body() const { return m_body; }
    QWidget *panel() const { return m_panel; }
    QPushButton *closeButton() const { return m_close; }
    // The size the panel takes when the window has room; it shrinks to fit a smaller window.
    void setPanelSize(QSize size);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void place();

    QWidget *m_panel;
    QWidget *m_body;
    QPushButton *m_close;
    QSize m_want{900, 640};
};

} // namespace zelu::ui
