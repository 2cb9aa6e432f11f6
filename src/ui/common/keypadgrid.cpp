#include "keypadgrid.h"

#include <QPainter>
#include <QPainterPath>

namespace zelu::ui
{

QIcon backspaceIcon()
{
    QPixmap picture(64, 64);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    outline.moveTo(4, 32);
    outline.lineTo(20, 12);
    outline.lineTo(60, 12);
    outline.lineTo(60, 52);
    outline.lineTo(20, 52);
    outline.closeSubpath();
    p.setPen(QPen(Qt::white, 5));
    p.drawPath(outline);
    p.drawLine(30, 22, 48, 42);
    p.drawLine(48, 22, 30, 42);
    return QIcon(picture);
}

QGridLayout *keypadGrid(QWidget *owner, const QList<QStringList> &rows, const std::function<void(const QString &)> &press,
                        const std::function<QString(const QString &)> &labelOf, int spacing)
{
    auto *grid = new QGridLayout;
    grid->setSpacing(spacing);
    int columns = 1;
    for (const QStringList &row : rows)
        columns = std::max(columns, int(row.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const QStringList &row = rows[r];
        // A short row spreads its keys over the full width.
        const int span = columns / std::max<int>(1, int(row.size()));
        for (int c = 0; c < row.size(); ++c) {
            const QString name = row[c];
            NumPadButton::Options options;
            if (name == QStringLiteral("backspace"))
                options.icon = backspaceIcon();
            else
                options.text = labelOf(name);
            options.onPressed = [press, name] { press(name); };
            auto *key = new NumPadButton(options, owner);
            key->setObjectName(QStringLiteral("key_") + name);
            grid->addWidget(key, r, c * span, 1, c == row.size() - 1 ? columns - c * span : span);
        }
        grid->setRowStretch(r, 1);
    }
    for (int c = 0; c < columns; ++c)
        grid->setColumnStretch(c, 1);
    return grid;
}

} // namespace zelu::ui
