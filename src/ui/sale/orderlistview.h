#pragma once

#include "order/posprocessmodel.h"

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

#include <vector>

class QLabel;
class QPushButton;

namespace zelu
{
class PosScreenState;
}

namespace zelu::ui
{

// The lines of the order on screen. A refresh compares the new computed order with the one
// shown and announces only the rows that changed, so one command on a long order repaints one
// row instead of rebuilding the list.
class OrderListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    void refresh(const std::vector<PosProcessDetailModel> &lines, int activeIndex);
    const PosProcessDetailModel &line(int row) const { return m_lines[std::size_t(row)]; }
    int activeIndex() const { return m_active; }
    // Rows announced as changed by the last refresh; tests and the benchmark read it.
    int lastChangedRows() const { return m_lastChanged; }

private:
    std::vector<PosProcessDetailModel> m_lines;
    int m_active = -1;
    int m_lastChanged = 0;
};

// Draws one line block: the main row, its option choices and its summary rows, marked void,
// active, or in alternating shades.
class OrderLineDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit OrderLineDelegate(const double &textScale, QObject *parent = nullptr)
        : QStyledItemDelegate(parent), m_textScale(textScale)
    {
    }
    static constexpr int buttonBarHeight = 48;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    int textPixelSize(int width) const;

private:
    const double &m_textScale;
};

// The order list panel: header, lines, footer; under the active line (not void) the bar of
// line actions: -1, quantity, +1, price, discount, remark and delete.
class OrderListPanel : public QWidget
{
    Q_OBJECT
public:
    OrderListPanel(PosScreenState &state, QWidget *parent = nullptr);

    void refresh();
    void setTextScale(double scale);
    void setShowDetail(bool on);
    void scrollToLine(int index);
    // One-barcode mode (the catalogue's product-lines panel): only the lines of that barcode are
    // drawn between the header and the footer; "" shows every line.
    void setOnlyBarcode(const QString &barcode);
    const QString &onlyBarcode() const { return m_onlyBarcode; }

    OrderListModel *model() const { return m_model; }
    QListView *view() const { return m_view; }
    QWidget *buttonBar() const { return m_bar; }
    QWidget *footer() const { return m_footer; }
    // A tap on a line that is not void: it becomes the active line and its options show.
    void selectLine(int row);

    // The line actions; the dialogs call these with what the cashier confirmed.
    void numPadChangeQty(const QString &text);
    void numPadChangePrice(const QString &text);
    void discountPadChange(const QString &text);
    void saveRemark(const QString &text);
    void deleteActiveLine();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeButtonBar();
    void fitButtonLabels();
    void rebuildFooter();
    void fillFooter();
    void openQtyPad();
    void openPricePad();
    void openDiscountPad();
    void openRemarkDialog();
    void openDeleteDialog();
    QString lineDescription(bool withPrice) const;
    const PosProcessDetailModel *activeLine() const;

    PosScreenState &m_state;
    double m_textScale = 1.0;
    // Showing a footer row lays the panel out again, and the resize that may follow rebuilds the
    // footer: that rebuild waits until the one under way is done, whose rows it would delete.
    bool m_buildingFooter = false;
    bool m_footerAgain = false;
    bool m_showDetail = false;
    QString m_onlyBarcode;
    OrderListModel *m_model;
    QListView *m_view;
    QWidget *m_header;
    QWidget *m_footer;
    QWidget *m_bar;
    QPushButton *m_minus;
    QPushButton *m_plus;
    QLabel *m_empty;
};

} // namespace zelu::ui
