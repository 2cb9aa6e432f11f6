#pragma once

#include <QAbstractButton>
#include <QPixmap>

#include <functional>

namespace zelu::ui
{

// A square tile with a label and an optional picture, as the payment screen offers its QR
// providers. A picture from the assets wins over one from the network; without a label the
// picture fills the tile.
class CommandButton : public QAbstractButton
{
    Q_OBJECT
public:
    struct Options {
        QString label{};
        std::function<void()> onPressed{};
        QColor textColor{Qt::black};
        QColor background{Qt::white};
        QSize size{100, 100};
        QString assetPath{};
        QString networkAddress{};
    };

    explicit CommandButton(Options options, QWidget *parent = nullptr);

    bool hasPicture() const { return !m_options.assetPath.isEmpty() || !m_options.networkAddress.isEmpty(); }
    // Which source the picture comes from: "asset", "network" or "".
    QString pictureSource() const;
    QSize sizeHint() const override { return m_options.size; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Options m_options;
    QPixmap m_picture;
};

} // namespace zelu::ui
