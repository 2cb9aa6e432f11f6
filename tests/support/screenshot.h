#pragma once

// Saves what a widget shows as <build>/screenshots/NAME.png, so that every screen a test shows
// with sample data can be looked at after the test run.

#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <QString>
#include <QWidget>

namespace zelu::testsupport {

inline QString screenshotDir()
{
    const QString dir = QStringLiteral(ZELU_BINARY_DIR "/screenshots");
    QDir().mkpath(dir);
    return dir;
}

// Lays the widget out at its present size (showing it if it is hidden) and saves its picture.
// Returns the file written, or an empty text when the picture could not be saved.
inline QString saveScreenshot(QWidget *widget, const QString &name)
{
    if (!widget->isVisible())
        widget->show();
    widget->ensurePolished();
    // Layouts and scroll areas settle through posted events; without this a page shown just now
    // is drawn at the sizes it had before it was laid out.
    QCoreApplication::sendPostedEvents();
    const QPixmap picture = widget->grab();
    const QString file = screenshotDir() + QLatin1Char('/') + name + QStringLiteral(".png");
    return picture.save(file, "PNG") ? file : QString();
}

} // namespace zelu::testsupport
