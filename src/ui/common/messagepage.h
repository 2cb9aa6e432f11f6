#pragma once

#include <QWidget>

class QLabel;

namespace zelu::ui {

// A plain page with one centred text.
class MessagePage : public QWidget
{
    Q_OBJECT
public:
    explicit MessagePage(const QString &text, QWidget *parent = nullptr);
    QString text() const;

private:
    QLabel *m_label;
};

} // namespace zelu::ui
