#include "app/tree/PrintTree.h"

#include "app/tree/PrintProjectGlyphs.h"
#include "app/tree/ProjectTreeModel.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

constexpr int StateMargin = 2;
// Room the state image takes in front of the node's picture.
constexpr int StateSpace = StateImageSize + 2 * StateMargin;

// Paints the state image and then the node as usual, to the right of it.
class TStateImageDelegate : public QStyledItemDelegate
{
public:
    explicit TStateImageDelegate(TPrintTree* tree) : QStyledItemDelegate(tree), pTree(tree) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        const QVariant state = index.data(TProjectTreeModel::StateIndexRole);
        if (!state.isValid()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const int position = state.toInt();
        const auto& images = pTree->StateImages();
        if (position >= 0 && position < static_cast<int>(images.size()))
            painter->drawPixmap(TPrintTree::StateIconRect(option.rect),
                                images[static_cast<std::size_t>(position)]);
        QStyleOptionViewItem rest(option);
        rest.rect.setLeft(option.rect.left() + StateSpace);
        QStyledItemDelegate::paint(painter, rest, index);
    }

protected:
    // The state image stands for the tick: no check box of the style's own.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->features &= ~QStyleOptionViewItem::HasCheckIndicator;
    }

public:
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (index.data(TProjectTreeModel::StateIndexRole).isValid())
            size = QSize(size.width() + StateSpace, std::max(size.height(), StateSpace));
        return size;
    }

private:
    const TPrintTree* pTree;
};

} // namespace

TPrintTree::TPrintTree(QWidget* parent) : TProjectTree(parent), aStateImages(::StateImages())
{
    setItemDelegate(new TStateImageDelegate(this));
}

QRect TPrintTree::StateIconRect(const QRect& row)
{
    return QRect(row.left() + StateMargin, row.top() + (row.height() - StateImageSize) / 2,
                 StateImageSize, StateImageSize);
}

bool TPrintTree::IsOnStateIcon(QPoint pos) const
{
    const QModelIndex node = indexAt(pos);
    if (!node.isValid() || !node.data(TProjectTreeModel::StateIndexRole).isValid())
        return false;
    return StateIconRect(visualRect(node)).contains(pos);
}

void TPrintTree::mousePressEvent(QMouseEvent* event)
{
    emit mousePressed(event->button(), event->modifiers(), event->position().toPoint());
    TProjectTree::mousePressEvent(event);
}

void TPrintTree::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double-click is a press too; on a state image it
    // only toggles, and does not also open or close the node.
    const QPoint pos = event->position().toPoint();
    const bool bOnState = IsOnStateIcon(pos);
    emit mousePressed(event->button(), event->modifiers(), pos);
    if (!bOnState)
        TProjectTree::mouseDoubleClickEvent(event);
}

void TPrintTree::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        if (const QModelIndex node = currentIndex(); node.isValid())
            emit toggleRequested(node);
        event->accept();
        return;
    }
    TProjectTree::keyPressEvent(event);
}
