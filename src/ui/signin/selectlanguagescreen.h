#pragma once

#include <QWidget>

namespace zelu::ui
{

// The language chooser, pushed above the page that opened it; a choice takes effect at once,
// is kept for the next start, and closes the screen. Openers redraw on `languageChosen`, never on
// the screen's destruction: that also comes when the whole window is torn down, when there is
// nothing left to redraw.
class SelectLanguageScreen : public QWidget
{
    Q_OBJECT
public:
    explicit SelectLanguageScreen(QWidget *parent = nullptr);

Q_SIGNALS:
    void languageChosen();
};

} // namespace zelu::ui
