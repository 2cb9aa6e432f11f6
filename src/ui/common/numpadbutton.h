#pragma once

#include <QColor>
#include <QIcon>
#include <QPushButton>

#include <functional>

namespace zelu::ui
{

// One key of the keypads: a text, or an icon in its place, drawn as large as the key allows and
// never larger than the text's full size. A press plays the key sound, then runs the action.
class NumPadButton : public QPushButton
{
    Q_OBJECT
public:
    struct Options {
        QString text{};
        QIcon icon{};
        std::function<void()> onPressed{};
        QColor background{QColor(0x19, 0x76, 0xd2)};
        QColor foreground{Qt::white};
        int padding = 0;
    };

    explicit NumPadButton(Options options, QWidget *parent = nullptr);

    const QString &label() const { return m_options.text; }
    bool showsIcon() const { return !m_options.icon.isNull(); }
    QSize sizeHint() const override { return {40, 32}; }
    QSize minimumSizeHint() const override { return {8, 8}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Options m_options;
};

} // namespace zelu::ui
