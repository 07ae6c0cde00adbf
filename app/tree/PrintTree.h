// The print dialog's tree: every node carries a state image (a ticked or an
// empty box) drawn in front of its picture, and reports each mouse press so
// that a press on the box, with any button, can toggle it.
#pragma once

#include "ProjectTree.h"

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

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    std::array<QPixmap, 3> aStateImages;
};
