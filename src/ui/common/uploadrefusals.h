#pragma once

#include <QFrame>
#include <QList>
#include <QStringList>

class QLabel;
class QPushButton;

namespace zelu::cloud
{
class UploadPass;
}

namespace zelu::ui
{

class TouchDialog;

// The bills (and shift records) the back office refused, on the sale screen and the main menu:
// the number and the back office's reason of each, so the shop can put it right there. It shows
// while any is set aside and goes by itself once they are uploaded; the uploads post them again
// on their own.
//
// However many there are and however long the back office's reasons, the notice stays two
// lines high, so the screen below it keeps its room: the title, the first document and "and N
// more", each shortened to the width, and a button that lists them all, whole, in a dialog that
// scrolls. While the terminal's store cannot write, the title line says that bills cannot be
// marked as sent instead.
class UploadRefusalsNotice : public QFrame
{
    Q_OBJECT
public:
    // Documents named on the notice itself; the others are counted after them.
    static constexpr int kMaxShown = 1;

    // Follows `pass` (the terminal's uploads when null).
    explicit UploadRefusalsNotice(QWidget *parent = nullptr, cloud::UploadPass *pass = nullptr);

    // What the notice says, whole, in the current language (empty while nothing is set aside):
    // the title, the documents named and "and N more". The title shows on the first line, the
    // rest together on the second, shortened to the width when longer.
    QStringList lines() const { return m_lines; }
    // Every document set aside, whole, as the list behind the "all" button shows them.
    QStringList allLines() const { return m_all; }
    QPushButton *showAllButton() const { return m_showAll; }
    // Opens the list of every document set aside; it closes with its close button or a tap
    // outside it.
    TouchDialog *showAll();

protected:
    // The screen it sits on coming into view again (after a language change) words it anew.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void elide();

    cloud::UploadPass *m_pass;
    QList<QLabel *> m_rows; // the title; the documents named and "and N more"
    QPushButton *m_showAll;
    QStringList m_lines;
    QStringList m_all;
};

} // namespace zelu::ui
