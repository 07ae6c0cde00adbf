// The print dialog's tree: every node carries a state image (a ticked or an
// empty box) drawn in front of its picture, and reports each mouse press so
// that a press on the box, with any button, can toggle it; Space asks to
// toggle the current node's box.
#pragma once

#include "app/tree/ProjectTree.h"

#include <QPixmap>

#include <array>

class TPrintTree : public TProjectTree
{
    Q_OBJECT

public:
    explicit TPrintTree(QWidget* parent = nullptr);

    // Whether pos (viewport coordinates) lies on a node's state image.
    bool IsOnStateIcon(QPoint pos) const;
    // Where a node whose row is row draws its state image.
    static QRect StateIconRect(const QRect& row);

    const std::array<QPixmap, 3>& StateImages() const { return aStateImages; }

signals:
    // Every press, before the tree's own handling (selection, expansion).
    void mousePressed(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint pos);
    // Space on the current node, instead of the view's own selection toggle.
    void toggleRequested(const QModelIndex& node);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::array<QPixmap, 3> aStateImages;
};
