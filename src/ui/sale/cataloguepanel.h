#pragma once

#include <QAbstractListModel>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QWidget>

#include <vector>

class QListView;
class QHBoxLayout;
class QLabel;

namespace zelu
{
class PosScreenState;
struct ProductCategoryObjectBoxStruct;
} // namespace zelu

namespace zelu::ui
{

class CategoryBar;
class OrderListPanel;

// The products of the open category as cards. The view asks only for the cards on screen, so a
// category of thousands of products opens at once and the rest are drawn as they scroll in;
// pictures arrive in the background.
class ProductCardModel : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    void reload();
};

class ProductCardDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize cardSize;
    static QRect badgeRect(const QRect &card);
    // Cards drawn so far; the view asks only for those on screen, which tests and the
    // benchmark check with it.
    mutable int paintedCards = 0;
};

// The catalogue: the product grid over the category rows (the path behind a reset button, then
// the sub-categories or the top level). On the phone and tablet arrangements a badge tap opens,
// between the two, the product-lines panel: the order list drawing only the lines of the active
// line's product.
class CataloguePanel : public QWidget
{
    Q_OBJECT
public:
    CataloguePanel(PosScreenState &state, QWidget *parent = nullptr);

    void refresh();
    void setCardScale(double scale);
    QListView *grid() const { return m_grid; }
    ProductCardModel *model() const { return m_model; }
    ProductCardDelegate *cardDelegate() const { return m_delegate; }
    void tapProduct(int row);
    void tapBadge(int row);
    // The product-lines panel exists on the phone and tablet arrangements only.
    void setProductLinesAllowed(bool allowed);
    bool showProductLines() const { return m_showProductLines; }
    OrderListPanel *productLines() const { return m_productLines; }
    // The lower category row (sub-categories or the top level) and the path row's cards.
    CategoryBar *categoryRow() const { return m_lowerBar; }
    CategoryBar *pathRow() const { return m_pathBar; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showCategoryRows();
    void openCategory(const ProductCategoryObjectBoxStruct &category, bool fromLowerRow);
    void refreshProductLines();
    void layoutGrid();

    PosScreenState &m_state;
    double m_scale = 1.0;
    ProductCardModel *m_model;
    ProductCardDelegate *m_delegate;
    QListView *m_grid;
    QLabel *m_emptyGrid;
    OrderListPanel *m_productLines;
    bool m_showProductLines = false;
    bool m_productLinesAllowed = false;
    QWidget *m_pathRow;
    CategoryBar *m_pathBar;
    CategoryBar *m_lowerBar;
    QPoint m_pressPos;
    QStringList m_shownBarcodes;       // the cards the grid was last reset to
    std::vector<double> m_shownCounts; // the badge each of them was last drawn with
};

} // namespace zelu::ui
