/*
 * Builds the controls the payment tabs share: the keypad dialog, value-over-caption buttons,
 * picture labels and buttons, bank logos and the bank button, and the bank, delete and date
 * dialogs. The keypad keeps its typed text in m_text; every pad key, on screen or typed, goes
 * through press, which applies the amount rules and then redraws through showText and showNotice.
 * Pictures come through requestPicture, which uses the image cache for web addresses and loads a
 * file directly otherwise; pictureLabel, pictureButton and bankLogoLabel build on it. Each dialog
 * here deletes itself on close, is opened window-modal without waiting, and reports back through
 * the callbacks it was given.
 */
#include "paywidgets.h"

#include "common/entrybounds.h"
#include "common/numberformat.h"
#include "common/numberinput.h"
#include "common/paths.h"
#include "common/translation.h"
#include "payment/pospaymodel.h"
#include "store/helpers/cataloguehelpers.h"
#include "ui/common/imagecache.h"
#include "ui/common/keypadgrid.h"

#include <QCalendarWidget>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QListWidget>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace zelu::ui
{

namespace
{

// Expanding size policy lets the keys share the dialog's space evenly across the grid.
QPushButton *keyButton(const QString &label, const QString &name, QWidget *parent)
{
    auto *b = new QPushButton(label, parent);
    b->setObjectName(name);
    b->setMinimumHeight(44);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    b->setStyleSheet(
        QStringLiteral("QPushButton{background:#1565c0;color:white;font-weight:bold;font-size:18pt;"
                       "border-radius:4px}"));
    return b;
}

} // namespace

PayNumberPad::PayNumberPad(const QString &title, Mode mode, QWidget *parent)
    : QDialog(parent), m_mode(mode), m_display(new PadValueLabel(this)), m_notice(new QLabel(this))
{
    setObjectName(QStringLiteral("payNumberPad"));
    setWindowTitle(title);
    setMinimumSize(300, 300);
    auto *layout = new QVBoxLayout(this);
    // The header label is added only for a non-empty title.
    if (!title.isEmpty()) {
        auto *header = new QLabel(title, this);
        header->setObjectName(QStringLiteral("padTitle"));
        layout->addWidget(header);
    }
    m_display->setObjectName(QStringLiteral("padDisplay"));
    m_display->setAlignment(mode == Mode::Amount ? Qt::AlignRight | Qt::AlignVCenter
                                                 : Qt::AlignLeft | Qt::AlignVCenter);
    m_display->setStyleSheet(QStringLiteral("font-size:24pt;font-weight:bold"));
    layout->addWidget(m_display);
    m_notice->setObjectName(QStringLiteral("padNotice"));
    m_notice->setWordWrap(true);
    m_notice->setStyleSheet(QStringLiteral("color:#c62828;font-weight:bold"));
    m_notice->hide();
    layout->addWidget(m_notice);
    auto *grid = new QGridLayout;
    // Fifteen keys fill a three-column grid row by row: digits in rows 0 to 2, then 0, point and
    // back, then cancel, clear and confirm.
    const QStringList keys{QStringLiteral("7"),      QStringLiteral("8"),     QStringLiteral("9"),
                           QStringLiteral("4"),      QStringLiteral("5"),     QStringLiteral("6"),
                           QStringLiteral("1"),      QStringLiteral("2"),     QStringLiteral("3"),
                           QStringLiteral("0"),      QStringLiteral("."),     QStringLiteral("back"),
                           QStringLiteral("cancel"), QStringLiteral("clear"), QStringLiteral("confirm")};
    for (int i = 0; i < keys.size(); ++i) {
        const QString &key = keys[i];
        QString label = key;
        // The back key gets a symbol, the other word keys a translated label; digits and the point
        // are shown as they are.
        if (key == QLatin1String("back"))
            label = QStringLiteral("⌫");
        else if (key.size() > 1)
            label = language(key);
        // The object name "key_" plus the key is what findChild looks up below.
        QPushButton *b = keyButton(label, QStringLiteral("key_") + key, this);
        connect(b, &QPushButton::clicked, this, [this, key] { press(key); });
        grid->addWidget(b, i / 3, i % 3);
    }
    layout->addLayout(grid, 1);
    // The confirm key is found by name so showText can disable it while the amount is cut.
    m_confirm = findChild<QPushButton *>(QStringLiteral("key_confirm"));
    keepKeysOutOfFocus(this);
    // An empty amount shows as the money format of 0.
    showText();
}

void PayNumberPad::keyPressEvent(QKeyEvent *event)
{
    // Only an amount watches for scans; a digit text takes scanned keys like typed ones.
    if (m_mode == Mode::Amount) {
        // The burst tracker sees each key with the current text, so it can give back the text from
        // before a scan.
        const ScanBurst::Key pace = m_burst.key(event, m_text);
        // The cut flag is saved when a burst begins, so refusing the scan also undoes a cut its
        // digits caused.
        if (m_burst.began())
            m_cutBeforeBurst = m_cut;
        if (pace == ScanBurst::Key::scanFound) {
            // A code scanned into an amount is no amount: what the pad held before it stays.
            event->accept();
            m_text = m_burst.before();
            m_cut = m_cutBeforeBurst;
            showText();
            return showNotice(language(QStringLiteral("scan_not_a_value")));
        }
        // Keys inside a burst are swallowed and never reach press.
        if (pace == ScanBurst::Key::inScan)
            return event->accept();
    }
    // Keys with no pad meaning go on to QDialog's own handling.
    QString key = padKeyOf(event);
    if (key.isEmpty())
        return QDialog::keyPressEvent(event);
    event->accept();
    // The keyboard's backspace is renamed to the on-screen key's name.
    press(key == QLatin1String("backspace") ? QStringLiteral("back") : key);
}

QString PayNumberPad::notice() const
{
    // A hidden notice counts as none, whatever text the label still holds.
    return m_notice->isHidden() ? QString() : m_notice->text();
}

void PayNumberPad::showNotice(const QString &text)
{
    m_notice->setText(text);
    // An empty text hides the notice label.
    m_notice->setVisible(!text.isEmpty());
}

PayNumberPad *PayNumberPad::ask(QWidget *parent, const QString &title, Mode mode,
                                std::function<void(const QString &)> onConfirm,
                                std::function<void()> onClosed)
{
    auto *pad = new PayNumberPad(title, mode, parent);
    // The pad deletes itself on close, so the returned pointer must not be used after it closes.
    pad->setAttribute(Qt::WA_DeleteOnClose);
    pad->setWindowModality(Qt::WindowModal);
    // The lambda uses the pad as context, so it goes away with the pad; an empty onConfirm is
    // simply skipped.
    connect(pad, &PayNumberPad::confirmed, pad, [onConfirm = std::move(onConfirm)](const QString &text) {
        if (onConfirm)
            onConfirm(text);
    });
    if (onClosed)
        connect(pad, &QDialog::finished, pad, [onClosed = std::move(onClosed)] { onClosed(); });
    // open returns at once; results arrive only through the callbacks.
    pad->open();
    return pad;
}

void PayNumberPad::press(const QString &key)
{
    if (key == QLatin1String("confirm")) {
        // An amount cut at the bound was not taken: neither the key nor Enter takes it.
        if (m_cut)
            return showNotice(language(QStringLiteral("amount_cut_not_taken")));
        const QString text = m_text;
        Q_EMIT confirmed(text);
        // accept comes after the signal, so the receiver has the text before the pad closes.
        accept();
        return;
    }
    if (key == QLatin1String("cancel")) {
        reject();
        return;
    }
    if (key == QLatin1String("clear")) {
        // Clearing is one of the two ways out of a cut.
        m_text.clear();
        m_cut = false;
    } else if (key == QLatin1String("back")) {
        // Back on an empty pad changes no text but still lifts a cut, which is how a cut amount is
        // taken back.
        if (!m_text.isEmpty())
            m_text.chop(1);
        m_cut = false;
    } else if (m_mode == Mode::Amount && m_cut) {
        // The amount went past the bound and was emptied; what follows of it is no amount
        // either, until the cashier clears the pad.
        return showNotice(language(QStringLiteral("amount_cut_not_taken")));
    } else if (key == QLatin1String(".")) {
        // An amount takes one point; a digit text (a cheque or coupon number) takes any.
        if (m_mode == Mode::DigitText || !m_text.contains(QLatin1Char('.')))
            m_text += key;
    } else {
        // E.g. for "12.34" the point is at 2 and 5 - 2 - 1 = 2 decimals are there, so the next
        // digit is dropped without a notice.
        const qsizetype point = m_text.indexOf(QLatin1Char('.'));
        // An amount is whole satang: no third decimal.
        if (m_mode == Mode::Amount && point >= 0 && m_text.size() - point - 1 >= 2)
            return;
        // amountTextFits judges the text as it would be with the new digit.
        if (m_mode == Mode::Amount && !amountTextFits(m_text + key)) {
            // Past the bound the amount is not the one typed: nothing of it stays to be taken.
            m_cut = true;
            // The text is emptied and showText, seeing the cut, disables the confirm key.
            m_text.clear();
            showText();
            return showNotice(language(QStringLiteral("amount_too_large")));
        }
        m_text += key;
    }
    // Every key that got this far hides the last notice.
    showNotice(QString());
    showText();
}

void PayNumberPad::showText()
{
    // A digit text shows raw; an amount shows its value in the money format, so "12." shows as 12.
    if (m_mode == Mode::DigitText)
        m_display->setValue(m_text);
    else
        m_display->setValue(moneyFormat().format(typedAmount(m_text)));
    // The null check covers a grid without a confirm key.
    if (m_confirm)
        m_confirm->setEnabled(!m_cut);
}

PayFieldButton::PayFieldButton(const QString &caption, QWidget *parent, int valuePointSize)
    : QPushButton(parent), m_value(new QLabel(this)), m_caption(new QLabel(caption, this))
{
    setMinimumHeight(90);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *layout = new QVBoxLayout(this);
    m_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The value's point size comes from the caller, 24 by default.
    m_value->setStyleSheet(
        QStringLiteral("font-size:%1pt;font-weight:bold;color:#1565c0").arg(valuePointSize));
    m_caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_caption->setStyleSheet(QStringLiteral("font-size:11pt;color:#555"));
    // Both labels let clicks through to the button.
    m_value->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(m_value);
    layout->addWidget(m_caption);
}

void PayFieldButton::setValue(const QString &value)
{
    m_value->setText(value);
}

QString PayFieldButton::value() const
{
    return m_value->text();
}

QWidget *detailsBlock(const QString &caption, const QString &value, QWidget *parent)
{
    auto *block = new QWidget(parent);
    auto *layout = new QVBoxLayout(block);
    // Zero margins let the block line up with its neighbours in a card row.
    layout->setContentsMargins(0, 0, 0, 0);
    auto *c = new QLabel(caption, block);
    c->setStyleSheet(QStringLiteral("font-size:10pt;color:grey"));
    auto *v = new QLabel(value, block);
    v->setObjectName(QStringLiteral("detailValue"));
    v->setStyleSheet(QStringLiteral("font-size:15pt;color:#2e7d32"));
    layout->addWidget(c);
    layout->addWidget(v);
    return block;
}

void requestPicture(const QString &address, QObject *context, std::function<void(const QPixmap &)> ready)
{
    // An empty address never calls ready, so a label keeps its fallback.
    if (address.isEmpty())
        return;
    if (address.startsWith(QLatin1String("http://")) || address.startsWith(QLatin1String("https://"))) {
        // A pixmap the cache has on hand is handed over at once; a null one leaves delivery to the
        // cache.
        const QPixmap now = ImageCache::instance().request(address, context, ready);
        if (!now.isNull())
            ready(now);
        return;
    }
    // Anything other than a web, file: or assets address is taken as a local path as it stands.
    QString file = address;
    if (address.startsWith(QLatin1String("file:")))
        file = QUrl(address).toLocalFile();
    else if (address.startsWith(QLatin1String("assets/")))
        file = paths::assetPath(address);
    QPixmap picture;
    // ready runs only for an existing regular file that loads; otherwise nothing happens.
    if (!file.isEmpty() && QFileInfo(file).isFile() && picture.load(file))
        ready(picture);
}

QLabel *pictureLabel(const QString &address, const QSize &size, const QString &fallbackText, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QStringLiteral("picture"));
    label->setFixedSize(size);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setText(fallbackText);
    label->setStyleSheet(
        QStringLiteral("background:#e3f2fd;color:#0d47a1;font-weight:bold;border-radius:4px"));
    // On arrival the fallback tile's style and text are dropped and the label is marked with a
    // hasPicture property.
    requestPicture(address, label, [label](const QPixmap &picture) {
        label->setStyleSheet(QString());
        label->setText(QString());
        // The picture is scaled into the label's fixed size, keeping its aspect ratio.
        label->setPixmap(picture.scaled(label->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        label->setProperty("hasPicture", true);
    });
    return label;
}

QPushButton *pictureButton(const QString &address, const QSize &size, const QString &fallbackText,
                           const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(parent);
    auto *column = new QVBoxLayout(b);
    constexpr int kMargin = 4;
    constexpr int kGap = 2;
    column->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    column->setSpacing(kGap);
    // With neither address nor fallback text the button is caption only, with no picture row.
    const bool picture = !address.isEmpty() || !fallbackText.isEmpty();
    if (picture) {
        QLabel *label = pictureLabel(address, size, fallbackText, b);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(label, 0, Qt::AlignHCenter);
    }
    auto *text = new QLabel(caption, b);
    text->setObjectName(QStringLiteral("caption"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(text);

    // The caption sets the size: as wide as it needs up to a limit, past which it wraps, and as
    // high as its lines with room for the marks that Thai sets above and below the line.
    const QFontMetrics fm(text->font());
    // The width limit is at least 150, and never below the picture width.
    const int widest = std::max(size.width(), 150);
    // The larger of advance and ink width, plus one average character, keeps the first and last
    // glyphs clear of the edge.
    const int inked =
        std::max(fm.horizontalAdvance(caption), fm.boundingRect(caption).width()) + fm.averageCharWidth();
    // E.g. with a 100-wide picture, a 60-pixel caption gets 100 and a 300-pixel caption gets 150
    // and wraps; the limit is never below the picture width, so the clamp's bounds stay in order.
    const int width = std::clamp(inked, size.width(), widest);
    // The very tall rectangle lets the wrapped text take as many lines as it needs.
    const QRect lines =
        fm.boundingRect(QRect(0, 0, width, 10000), Qt::AlignCenter | Qt::TextWordWrap, caption);
    // Line count is the wrapped height over the line spacing, at least 1, with the divisor kept
    // above zero.
    const int lineCount = std::max(1, lines.height() / std::max(1, fm.lineSpacing()));
    // The single-line ink height times the lines can exceed the wrapped height when marks stack
    // above and below; the descent adds room beneath.
    const int height = std::max(lines.height(), fm.boundingRect(caption).height() * lineCount) + fm.descent();
    text->setMinimumSize(width, height);
    // Margins and 8 extra pixels each way are added, and the picture row plus gap counts only when
    // there is a picture.
    b->setMinimumSize(width + 2 * kMargin + 8,
                      (picture ? size.height() + kGap : 0) + height + 2 * kMargin + 8);
    return b;
}

QLabel *bankLogoLabel(const QString &bankCode, QWidget *parent)
{
    // No code gives a blank tile of the same size, so rows with and without a bank stay aligned.
    if (bankCode.isEmpty()) {
        auto *label = new QLabel(parent);
        label->setFixedSize(100, 50);
        return label;
    }
    // The code itself is the fallback text while, or when, no logo picture is found.
    return pictureLabel(findBankLogo(bankCode), QSize(100, 50), bankCode, parent);
}

// The name label starts without a parent and is parented to the button below.
BankButton::BankButton(QWidget *parent) : QPushButton(parent), m_name(new QLabel)
{
    setObjectName(QStringLiteral("bankButton"));
    setMinimumHeight(90);
    setMinimumWidth(140);
    auto *layout = new QVBoxLayout(this);
    m_name->setParent(this);
    m_name->setAlignment(Qt::AlignCenter);
    m_name->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(m_name);
}

void BankButton::showBank(const QString &code, const QString &name)
{
    // The old logo is removed each time, so repeated calls never stack logos.
    if (m_logo) {
        m_logo->deleteLater();
        m_logo = nullptr;
    }
    if (!code.isEmpty()) {
        m_logo = bankLogoLabel(code, this);
        m_logo->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Index 0 puts the logo above the name.
        static_cast<QVBoxLayout *>(layout())->insertWidget(0, m_logo, 0, Qt::AlignHCenter);
    }
    // An empty name shows the translated "bank_name" instead.
    m_name->setText(name.isEmpty() ? language(QStringLiteral("bank_name")) : name);
}

void pickBank(QWidget *parent, std::function<void(const BankObjectBoxStruct &)> onPicked)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("bankPicker"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setWindowTitle(language(QStringLiteral("please_select_bank")));
    dialog->resize(350, 300);
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(new QLabel(language(QStringLiteral("please_select_bank")), dialog));
    auto *area = new QScrollArea(dialog);
    auto *list = new QWidget(area);
    auto *rows = new QVBoxLayout(list);
    // A failed read gives an empty list, so the dialog then shows no banks.
    const auto banks = BankHelper().selectAll();
    for (const BankObjectBoxStruct &bank : banks.valueOr({})) {
        // A bank without names is shown by its code.
        const QString name = bank.names.isEmpty() ? bank.code : bank.names.front();
        auto *entry = new QPushButton(list);
        entry->setObjectName(QStringLiteral("bank_") + bank.code);
        entry->setMinimumHeight(60);
        auto *h = new QHBoxLayout(entry);
        QLabel *logo = bankLogoLabel(bank.code, entry);
        logo->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *text = new QLabel(name, entry);
        text->setAttribute(Qt::WA_TransparentForMouseEvents);
        h->addWidget(logo);
        h->addWidget(text, 1);
        // The bank is captured by value, so the entry keeps its own copy.
        QObject::connect(entry, &QPushButton::clicked, dialog, [dialog, bank, name, onPicked] {
            BankObjectBoxStruct picked = bank;
            // The shown name is written into an empty names list, so the caller always gets a
            // name.
            if (picked.names.isEmpty())
                picked.names = QStringList{name};
            // The dialog is closed before onPicked runs.
            dialog->accept();
            onPicked(picked);
        });
        rows->addWidget(entry);
    }
    rows->addStretch(1);
    area->setWidget(list);
    area->setWidgetResizable(true);
    layout->addWidget(area, 1);
    dialog->open();
}

void confirmDelete(QWidget *parent, const QString &question, std::function<void()> onConfirm)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("confirmDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(new QLabel(question, dialog));
    auto *buttons = new QHBoxLayout;
    auto *cancel = new QPushButton(language(QStringLiteral("cancel")), dialog);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    auto *confirm = new QPushButton(language(QStringLiteral("confirm")), dialog);
    confirm->setObjectName(QStringLiteral("confirmButton"));
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    layout->addLayout(buttons);
    // Cancel only rejects; neither it nor any other way of closing runs onConfirm.
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // onConfirm is called without a check, so it must be set.
    QObject::connect(confirm, &QPushButton::clicked, dialog, [dialog, onConfirm = std::move(onConfirm)] {
        dialog->accept();
        onConfirm();
    });
    dialog->open();
}

void pickDate(QWidget *parent, const QDate &initial, std::function<void(const QDate &)> onPicked,
              std::function<void()> onClosed)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("datePicker"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    auto *layout = new QVBoxLayout(dialog);
    auto *calendar = new QCalendarWidget(dialog);
    // The range follows the current year Y: 1 January Y-10 to 1 January Y+10.
    const int year = QDate::currentDate().year();
    calendar->setMinimumDate(QDate(year - 10, 1, 1));
    calendar->setMaximumDate(QDate(year + 10, 1, 1));
    calendar->setSelectedDate(initial);
    layout->addWidget(calendar);
    // Activating a day picks it straight away, without the OK button.
    QObject::connect(calendar, &QCalendarWidget::activated, dialog, [dialog, onPicked](const QDate &date) {
        dialog->accept();
        onPicked(date);
    });
    auto *ok = new QPushButton(language(QStringLiteral("confirm")), dialog);
    ok->setObjectName(QStringLiteral("confirmButton"));
    // OK hands over whatever day is selected.
    QObject::connect(ok, &QPushButton::clicked, dialog, [dialog, calendar, onPicked] {
        const QDate date = calendar->selectedDate();
        dialog->accept();
        onPicked(date);
    });
    layout->addWidget(ok);
    // accept emits finished before the pick callback runs, so onClosed runs before onPicked.
    if (onClosed)
        QObject::connect(dialog, &QDialog::finished, dialog,
                         [onClosed = std::move(onClosed)] { onClosed(); });
    dialog->open();
}

double typedAmount(const QString &text)
{
    const Result<double> value = calcTextToNumber(text);
    // Text that does not read as a number, empty text included, gives 0.
    return value ? *value : 0.0;
}

// The tab receives its layout here, so it must not already have one.
QVBoxLayout *scrollingColumn(QWidget *tab)
{
    auto *scroll = new QScrollArea(tab);
    scroll->setWidgetResizable(true);
    auto *inner = new QWidget(scroll);
    auto *column = new QVBoxLayout(inner);
    scroll->setWidget(inner);
    auto *layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    return column;
}

} // namespace zelu::ui
