#pragma once

#include "store/entities/productcategoryobjectboxstruct.h"

#include <QPixmap>
#include <QPoint>
#include <QPushButton>
#include <QScrollArea>

#include <vector>

namespace zelu::ui
{

// One category card: the category's picture with its name under it when the category shows a
// picture, else its name on the category's colour.
class CategoryCard : public QPushButton
{
    Q_OBJECT
public:
    explicit CategoryCard(QWidget *parent = nullptr);
    void setCategory(const ProductCategoryObjectBoxStruct &category);
    bool showsPicture() const { return !m_picture.isEmpty(); }
    // The category's name in the user's language; the card shows it on as many lines as it takes.
    const QString &name() const { return m_name; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_name;
    QString m_picture;
    QPixmap m_pixmap;
};

// A row of category cards, 80 pixels square, that scrolls sideways and can be dragged with touch
// or the mouse; it never asks for more width than it is given. Cards are made only as they
// scroll into view, and showing the same categories again changes nothing, so a row of a
// thousand categories opens at once and an order change costs it nothing.
class CategoryBar : public QScrollArea
{
    Q_OBJECT
public:
    static constexpr int cardSide = 80;
    static constexpr int pitch = cardSide + 4;

    explicit CategoryBar(QWidget *parent = nullptr);

    void setCategories(const std::vector<ProductCategoryObjectBoxStruct> &categories);
    int categoryCount() const { return int(m_categories.size()); }
    // Cards made so far; those not yet scrolled into view have none.
    int cardsMade() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void tapped(const ProductCategoryObjectBoxStruct &category);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void makeVisibleCards();
    void retire(CategoryCard *card);

    std::vector<ProductCategoryObjectBoxStruct> m_categories;
    std::vector<CategoryCard *> m_cards; // null until the card scrolls into view
    QWidget *m_strip;
    QPoint m_pressAt;
    int m_pressValue = 0;
    bool m_pressed = false;
    bool m_dragging = false;
};

} // namespace zelu::ui
