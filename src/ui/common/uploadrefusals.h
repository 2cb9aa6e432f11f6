#pragma once

#include <QFrame>
#include <QStringList>

class QLabel;

namespace zelu::cloud
{
class UploadPass;
}

namespace zelu::ui
{

// The bills (and shift records) the back office refused, on the sale screen and the main menu:
// the number and the back office's reason of each, so the shop can put it right there. It shows
// while any is set aside and goes by itself once they are uploaded; the uploads post them again
// on their own. Above them, while it lasts: bills cannot be marked uploaded because the
// terminal's store cannot write.
class UploadRefusalsNotice : public QFrame
{
    Q_OBJECT
public:
    // Follows `pass` (the terminal's uploads when null).
    explicit UploadRefusalsNotice(QWidget *parent = nullptr, cloud::UploadPass *pass = nullptr);

    // The lines shown, in the current language (empty while nothing is set aside).
    QStringList lines() const { return m_lines; }

protected:
    // The screen it sits on coming into view again (after a language change) words it anew.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();

    cloud::UploadPass *m_pass;
    QLabel *m_text;
    QStringList m_lines;
};

} // namespace zelu::ui
