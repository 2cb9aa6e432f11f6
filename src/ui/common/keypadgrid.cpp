#include "keypadgrid.h"

#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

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

QString padKeyOf(const QKeyEvent *event, QStringView extra)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QStringLiteral("confirm");
    case Qt::Key_Escape:
        return QStringLiteral("cancel");
    case Qt::Key_Backspace:
        return QStringLiteral("backspace");
    default:
        break;
    }
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return {};
    const QString text = event->text();
    if (text.size() != 1)
        return {};
    QChar c = text.at(0);
    // Full-width input gives its own forms of the point, the comma and the percent sign: they
    // are the keys they stand for, or "1，5" would lose its comma and be taken as fifteen.
    if (c.decompositionTag() == QChar::Wide && c.decomposition().size() == 1)
        c = c.decomposition().at(0);
    if (extra.contains(c))
        return QString(c);
    // A digit of any script (Thai, full-width) is that digit; the decimal comma of a keyboard
    // layout is a point, as on the sale screen's number block.
    if (c.isDigit() && c.digitValue() >= 0 && c.digitValue() <= 9)
        return QString(QChar(u'0' + c.digitValue()));
    if (c == QLatin1Char('.') || c == QLatin1Char(','))
        return QStringLiteral(".");
    return {};
}

PadValueLabel::PadValueLabel(QWidget *parent) : QLabel(parent)
{
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void PadValueLabel::setValue(const QString &text)
{
    m_value = text;
    fit();
}

QSize PadValueLabel::minimumSizeHint() const
{
    return {0, QLabel::minimumSizeHint().height()};
}

void PadValueLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    fit();
}

void PadValueLabel::showEvent(QShowEvent *event)
{
    QLabel::showEvent(event);
    fit();
}

void PadValueLabel::fit()
{
    if (!isVisible()) {
        setText(m_value); // no width of its own yet; fitted once shown
        return;
    }
    const int room = std::max(0, contentsRect().width() - 2 * margin() - 4);
    const QFontMetrics metrics(font());
    setText(metrics.horizontalAdvance(m_value) <= room ? m_value
                                                       : metrics.elidedText(m_value, Qt::ElideLeft, room));
}

void keepKeysOutOfFocus(QWidget *pad)
{
    for (QPushButton *key : pad->findChildren<QPushButton *>()) {
        key->setFocusPolicy(Qt::NoFocus);
        key->setAutoDefault(false);
        key->setDefault(false);
    }
}

QBoxLayout *keypadGrid(QWidget *owner, const QList<QStringList> &rows,
                       const std::function<void(const QString &)> &press,
                       const std::function<QString(const QString &)> &labelOf, int spacing)
{
    // Each row shares its width equally among its own keys, and the rows share the height.
    auto *column = new QVBoxLayout;
    column->setSpacing(spacing);
    for (const QStringList &row : rows) {
        auto *line = new QHBoxLayout;
        line->setSpacing(spacing);
        for (const QString &name : row) {
            NumPadButton::Options options;
            if (name == QStringLiteral("backspace"))
                options.icon = backspaceIcon();
            else
                options.text = labelOf(name);
            options.onPressed = [press, name] { press(name); };
            auto *key = new NumPadButton(options, owner);
            key->setObjectName(QStringLiteral("key_") + name);
            line->addWidget(key, 1);
        }
        column->addLayout(line, 1);
    }
    return column;
}

} // namespace zelu::ui
