#pragma once

#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QWidget>

class QAbstractButton;
class QLabel;
class QHBoxLayout;
class QToolButton;

namespace zelu::ui
{

// Colours of the terminal's screens.
inline constexpr char kPrimaryBlue[] = "#1565c0";

// A blue title bar: an optional leading widget, the title, then the action buttons in order.
class TitleBar : public QWidget
{
    Q_OBJECT
public:
    explicit TitleBar(QWidget *parent = nullptr);
    void setLeading(QWidget *w);
    void setTitle(const QString &title);
    QString title() const;
    void addButton(QWidget *button);

private:
    QLabel *m_title;
    QHBoxLayout *m_layout;
    int m_actionsAt;
};

// A picture shipped under assets/, or a drawn stand-in with the given text when the file is
// missing, so a missing picture never leaves an empty space.
QPixmap assetPicture(const QString &relativePath, const QSize &size, const QString &fallbackText);
// The flag of a language code ("assets/flags/<code>.png").
QPixmap flagPicture(const QString &code, const QSize &size);
// Small line icons of the sign-in road and the menu, drawn so they look the same everywhere.
enum class LineIcon { Person, Lock, Eye, Gear, SignOut, CardTerminal, FullScreen, FullScreenExit, More };
QIcon lineIcon(LineIcon kind, const QColor &color = Qt::white, int size = 28);

// A title-bar button that shows a picture.
QToolButton *pictureButton(const QPixmap &picture, const QString &objectName, QWidget *parent);
// A title-bar button with a standard icon.
QToolButton *iconButton(const QIcon &icon, const QString &objectName, QWidget *parent);

// A framed white card, at most `maxWidth` wide, centred in its page.
QWidget *centredCard(QWidget *content, int maxWidth, QWidget *parent);
// Lays out `page`: its title bar across the top and `content` in a centred card below it.
void layOutTitledCard(QWidget *page, QWidget *title, QWidget *content, int maxWidth);

} // namespace zelu::ui
