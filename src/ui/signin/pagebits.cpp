#include "pagebits.h"

#include "navigator.h"

#include "common/paths.h"

#include <QCoreApplication>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace zelu::ui
{

namespace
{
Navigator *&current()
{
    static Navigator *n = nullptr;
    return n;
}
} // namespace

Navigator *navigator() { return current(); }
void setNavigator(Navigator *n) { current() = n; }

std::function<void(int)> &processExit()
{
    static std::function<void(int)> exit = [](int code) { QCoreApplication::exit(code); };
    return exit;
}

TitleBar::TitleBar(QWidget *parent) : QWidget(parent), m_title(new QLabel(this)), m_layout(new QHBoxLayout(this))
{
    setObjectName(QStringLiteral("titleBar"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#titleBar { background: %1; } #titleBar QLabel { color: white; }").arg(QLatin1String(kPrimaryBlue)));
    setFixedHeight(56);
    m_layout->setContentsMargins(12, 4, 12, 4);
    m_title->setObjectName(QStringLiteral("title"));
    QFont f = m_title->font();
    f.setBold(true);
    f.setPointSize(13);
    m_title->setFont(f);
    m_layout->addWidget(m_title, 1);
    m_actionsAt = m_layout->count();
}

void TitleBar::setLeading(QWidget *w) { m_layout->insertWidget(0, w); }
void TitleBar::setTitle(const QString &title) { m_title->setText(title); }
QString TitleBar::title() const { return m_title->text(); }
void TitleBar::addButton(QWidget *button) { m_layout->addWidget(button); }

QPixmap assetPicture(const QString &relativePath, const QSize &size, const QString &fallbackText)
{
    const QString file = paths::assetPath(relativePath);
    QPixmap picture;
    if (QFile::exists(file) && picture.load(file))
        return picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    picture = QPixmap(size);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(QStringLiteral("#e3f2fd")));
    p.setPen(QPen(QColor(QLatin1String(kPrimaryBlue)), 2));
    p.drawRoundedRect(QRectF(1, 1, size.width() - 2, size.height() - 2), 8, 8);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(std::max(8, size.height() / (fallbackText.size() > 3 ? 4 : 2)));
    p.setFont(f);
    p.setPen(QColor(QLatin1String(kPrimaryBlue)));
    p.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter | Qt::TextWordWrap, fallbackText);
    return picture;
}

QPixmap flagPicture(const QString &code, const QSize &size)
{
    return assetPicture(QStringLiteral("assets/flags/") + code + QStringLiteral(".png"), size, code.toUpper());
}

QToolButton *pictureButton(const QPixmap &picture, const QString &objectName, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(objectName);
    b->setIcon(QIcon(picture));
    b->setIconSize(picture.size());
    b->setAutoRaise(true);
    return b;
}

QToolButton *iconButton(const QIcon &icon, const QString &objectName, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(objectName);
    b->setIcon(icon);
    b->setIconSize(QSize(28, 28));
    b->setAutoRaise(true);
    return b;
}

QWidget *centredCard(QWidget *content, int maxWidth, QWidget *parent)
{
    auto *outer = new QWidget(parent);
    auto *row = new QHBoxLayout(outer);
    auto *card = new QFrame(outer);
    card->setObjectName(QStringLiteral("card"));
    card->setStyleSheet(QStringLiteral("#card { background: white; border-radius: 12px; border: 1px solid #cfd8dc; }"));
    card->setMaximumWidth(maxWidth);
    auto *inner = new QVBoxLayout(card);
    inner->setContentsMargins(24, 24, 24, 24);
    inner->addWidget(content);
    row->addStretch();
    row->addWidget(card, 1);
    row->addStretch();
    return outer;
}

} // namespace zelu::ui
