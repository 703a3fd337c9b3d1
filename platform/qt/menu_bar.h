// A menu bar of plain command items that wraps onto further rows when the window is too narrow
// for one, as the classic platform's does, where Qt's own would fold the last items behind a
// "»" button out of sight.
#pragma once

#include <QMenuBar>
#include <vector>

class WrappingMenuBar final : public QMenuBar {
public:
    explicit WrappingMenuBar(QWidget *parent);

    // Where each item shows at the bar's present width, in the order of actions().
    std::vector<QRect> ItemRects() const { return ItemRects(width()); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    // Margins and spacing as the style gives them for a menu bar.
    struct Metrics {
        int frame;
        int horizontal;
        int vertical;
        int spacing;
    };

    Metrics StyleMetrics() const;
    QSize ItemSize(const QAction *action) const;
    std::vector<QRect> ItemRects(int width) const;
    // The height of the row that starts at this item: its tallest item's.
    static int RowHeight(const std::vector<QRect> &rects, size_t rowStart);
    int ItemAt(QPoint point) const;

    int hovered_ = -1;
    int pressed_ = -1;
};
