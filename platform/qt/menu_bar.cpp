#include "platform/qt/menu_bar.h"

#include <QAction>
#include <QMouseEvent>
#include <QStyleOptionMenuItem>
#include <QStylePainter>
#include <QToolButton>
#include <algorithm>

WrappingMenuBar::WrappingMenuBar(QWidget *parent) : QMenuBar(parent) {
    setMouseTracking(true);
    // Qt repaints only where its own layout puts an item the keyboard moves to.
    connect(this, &QMenuBar::hovered, this, [this] { update(); });
    // Qt's bar lays itself out on one row and shows its fold button whenever that row is
    // full; this bar lays out and paints its items itself, so the button never takes room.
    if (auto *fold = findChild<QToolButton *>(QStringLiteral("qt_menubar_ext_button"))) {
        fold->setMaximumSize(0, 0);
        fold->hide();
    }
}

WrappingMenuBar::Metrics WrappingMenuBar::StyleMetrics() const {
    const QStyle *s = style();
    return {s->pixelMetric(QStyle::PM_MenuBarPanelWidth, nullptr, this),
            s->pixelMetric(QStyle::PM_MenuBarHMargin, nullptr, this),
            s->pixelMetric(QStyle::PM_MenuBarVMargin, nullptr, this),
            s->pixelMetric(QStyle::PM_MenuBarItemSpacing, nullptr, this)};
}

QSize WrappingMenuBar::ItemSize(const QAction *action) const {
    QStyleOptionMenuItem option;
    initStyleOption(&option, action);
    const QSize text = fontMetrics().size(Qt::TextShowMnemonic, action->text());
    return style()->sizeFromContents(QStyle::CT_MenuBarItem, &option, text, this);
}

std::vector<QRect> WrappingMenuBar::ItemRects(int width) const {
    // Placed as Qt's bar places them on its one row: from the frame, the margin and one
    // spacing in, all of a row's items as tall as its tallest.
    const Metrics m = StyleMetrics();
    const int left = m.frame + m.horizontal + m.spacing;
    const int right = width - m.frame - m.horizontal;
    std::vector<QRect> rects;
    std::vector<size_t> rowStarts{0};
    QPoint at(left, m.frame + m.vertical);
    for (const QAction *action : actions()) {
        const QSize size = ItemSize(action);
        // An item starts a new row when it does not fit on this one, unless it would be the
        // row's first: an item wider than the bar stays where it is, clipped.
        if (at.x() > left && at.x() + size.width() > right) {
            at = QPoint(left, at.y() + RowHeight(rects, rowStarts.back()));
            rowStarts.push_back(rects.size());
        }
        rects.emplace_back(at, size);
        at.rx() += size.width() + m.spacing;
    }
    for (size_t row = 0; row < rowStarts.size(); ++row) {
        const size_t end = row + 1 < rowStarts.size() ? rowStarts[row + 1] : rects.size();
        const int height = RowHeight(rects, rowStarts[row]);
        for (size_t i = rowStarts[row]; i < end; ++i) {
            rects[i].setHeight(height);
        }
    }
    return rects;
}

int WrappingMenuBar::RowHeight(const std::vector<QRect> &rects, size_t rowStart) {
    int height = 0;
    for (size_t i = rowStart; i < rects.size() && rects[i].top() == rects[rowStart].top(); ++i) {
        height = std::max(height, rects[i].height());
    }
    return height;
}

int WrappingMenuBar::heightForWidth(int width) const {
    // One row is as tall as Qt's bar; each further row adds its items' height.
    const std::vector<QRect> rects = ItemRects(width);
    const int oneRow = QMenuBar::sizeHint().height();
    return rects.empty() ? oneRow : oneRow + rects.back().bottom() - rects.front().bottom();
}

int WrappingMenuBar::ItemAt(QPoint point) const {
    const std::vector<QRect> rects = ItemRects();
    for (size_t i = 0; i < rects.size(); ++i) {
        if (rects[i].contains(point) && actions()[qsizetype(i)]->isEnabled()) {
            return int(i);
        }
    }
    return -1;
}

void WrappingMenuBar::paintEvent(QPaintEvent *) {
    QStylePainter painter(this);
    QStyleOptionMenuItem empty;
    empty.initFrom(this);
    empty.menuItemType = QStyleOptionMenuItem::EmptyArea;
    empty.rect = rect();
    painter.drawControl(QStyle::CE_MenuBarEmptyArea, empty);
    const std::vector<QRect> rects = ItemRects();
    const QList<QAction *> items = actions();
    for (size_t i = 0; i < rects.size(); ++i) {
        QStyleOptionMenuItem option;
        initStyleOption(&option, items[qsizetype(i)]);
        option.rect = rects[i];
        option.state &= ~(QStyle::State_Selected | QStyle::State_Sunken);
        // The keyboard's item (after Alt, moved by the arrows) is Qt's active action, shown as
        // a pressed one is, for styles draw a selected item of a menu bar alike only then.
        const QAction *keyboard = activeAction();
        if (keyboard != nullptr) {
            if (items[qsizetype(i)] == keyboard) {
                option.state |= QStyle::State_Selected | QStyle::State_Sunken;
            }
        } else {
            if (int(i) == hovered_ || int(i) == pressed_) {
                option.state |= QStyle::State_Selected;
            }
            if (int(i) == pressed_) {
                option.state |= QStyle::State_Sunken;
            }
        }
        painter.drawControl(QStyle::CE_MenuBarItem, option);
    }
}

void WrappingMenuBar::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    pressed_ = ItemAt(event->position().toPoint());
    update();
}

void WrappingMenuBar::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const int released = ItemAt(event->position().toPoint());
    const int pressed = pressed_;
    pressed_ = -1;
    update();
    // An item without a pop-up acts when the button comes up over it.
    if (released >= 0 && released == pressed) {
        actions()[qsizetype(released)]->trigger();
    }
}

void WrappingMenuBar::mouseMoveEvent(QMouseEvent *event) {
    const int over = ItemAt(event->position().toPoint());
    if (over != hovered_) {
        hovered_ = over;
        update();
    }
}

void WrappingMenuBar::leaveEvent(QEvent *) {
    hovered_ = -1;
    update();
}
