/*
 * A row of widgets that collects a search text and reports what the user asks for; it does no
 * searching itself. Buttons and keys end in the same two signals, FindRequested with the direction
 * and Closed. The owner answers them by reading Target() and Text() and handing back a message
 * through ShowResult. Start prepares the bar for a target and has to be called again to change it.
 */
#include "app/windows/FindBar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

constexpr int TextWidth = 240;

} // namespace

TFindBar::TFindBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("find_bar"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);

    lbl_target = new QLabel(this);
    lbl_target->setObjectName(QStringLiteral("lbl_target"));
    edit_text = new QLineEdit(this);
    edit_text->setObjectName(QStringLiteral("edit_text"));
    edit_text->setFixedWidth(TextWidth);
    edit_text->setPlaceholderText(QStringLiteral("输入要查找的文字"));
    edit_text->setClearButtonEnabled(true);
    // Lets eventFilter see Enter and Esc before the line edit handles them.
    edit_text->installEventFilter(this);
    btn_next = new QPushButton(QStringLiteral("下一个"), this);
    btn_next->setObjectName(QStringLiteral("btn_next"));
    btn_next->setToolTip(QStringLiteral("查找下一个 (F3)"));
    btn_prev = new QPushButton(QStringLiteral("上一个"), this);
    btn_prev->setObjectName(QStringLiteral("btn_prev"));
    btn_prev->setToolTip(QStringLiteral("查找上一个 (Shift+F3)"));
    lbl_result = new QLabel(this);
    lbl_result->setObjectName(QStringLiteral("lbl_result"));
    btn_close = new QToolButton(this);
    btn_close->setObjectName(QStringLiteral("btn_close"));
    btn_close->setText(QStringLiteral("×"));
    btn_close->setToolTip(QStringLiteral("关闭查找 (Esc)"));
    btn_close->setAutoRaise(true);

    layout->addWidget(lbl_target);
    layout->addWidget(edit_text);
    layout->addWidget(btn_next);
    layout->addWidget(btn_prev);
    // The only item with a stretch, so the result takes the spare width and the close button stays
    // at the far end.
    layout->addWidget(lbl_result, 1);
    layout->addWidget(btn_close);

    connect(btn_next, &QPushButton::clicked, this, [this] { emit FindRequested(true); });
    connect(btn_prev, &QPushButton::clicked, this, [this] { emit FindRequested(false); });
    connect(btn_close, &QToolButton::clicked, this, &TFindBar::Close);
    // A result said about another text would mislead.
    connect(edit_text, &QLineEdit::textChanged, lbl_result, &QLabel::clear);
}

void TFindBar::Start(TTarget target)
{
    eTarget = target;
    lbl_target->setText(target == TTarget::Tree ? QStringLiteral("在组卷树中查找：")
                                                : QStringLiteral("在表格中查找："));
    // The text is kept from the last search, so textChanged does not fire here and would not clear
    // a result that belonged to the other target.
    lbl_result->clear();
    show();
    edit_text->setFocus(Qt::ShortcutFocusReason);
    edit_text->selectAll();
}

QString TFindBar::Text() const
{
    return edit_text->text();
}

void TFindBar::ShowResult(const QString& text)
{
    lbl_result->setText(text);
}

void TFindBar::Close()
{
    // Only announces the wish to close: the bar does not hide itself, that is left to whoever
    // receives the signal.
    emit Closed();
}

bool TFindBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edit_text && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Qt reports the main key as Key_Return and the keypad's as Key_Enter, so both are tested.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Without Shift this emits true, like btn_next; with Shift it emits false, like
            // btn_prev.
            emit FindRequested(!(key->modifiers() & Qt::ShiftModifier));
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            Close();
            // Returning true ends the event here, so neither the line edit nor a parent widget
            // acts on the same key.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
