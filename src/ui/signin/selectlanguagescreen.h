#pragma once

#include <QWidget>

namespace zelu::ui
{

// The language chooser, pushed above the page that opened it; a choice takes effect at once,
// is kept for the next start, and closes the screen. Openers redraw when it is destroyed.
class SelectLanguageScreen : public QWidget
{
    Q_OBJECT
public:
    explicit SelectLanguageScreen(QWidget *parent = nullptr);
};

} // namespace zelu::ui
