// The print dialog's tree: every node carries a state image (a ticked or an
// empty box) drawn in front of its picture, and reports each mouse press so
// that a press on the box, with any button, can toggle it.
#pragma once

#include "ProjectTree.h"

#include <QPixmap>

#include <array>

class QTreeWidgetItem;

class TPrintTree : public TProjectTree
{
    Q_OBJECT

public:
    // State index of a node: the position of its state image.
    static constexpr int StateIndexRole = Qt::UserRole + 2;
    static constexpr int StateChecked = 1;
    static constexpr int StateUnchecked = 2;

    explicit TPrintTree(QWidget* parent = nullptr);

    static int StateIndex(const QTreeWidgetItem* node);
    static void SetStateIndex(QTreeWidgetItem* node, int state);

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
