#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// The main window's find bar: one text, searched for in the project tree or
// in the table in view, forwards or back. Enter finds the next, Shift+Enter
// the previous, Esc closes the bar.
class TFindBar : public QWidget
{
    Q_OBJECT

public:
    enum class TTarget
    {
        Tree,  // node names, over the whole tree
        Table, // the cells of the table in view
    };

    explicit TFindBar(QWidget* parent = nullptr);

    // Shows the bar for target, its text selected for typing over.
    void Start(TTarget target);
    TTarget Target() const noexcept { return eTarget; }
    QString Text() const;
    // What the last search found out; empty when there is nothing to say.
    void ShowResult(const QString& text);

    QLabel* lbl_target = nullptr;
    QLineEdit* edit_text = nullptr;
    QPushButton* btn_next = nullptr;
    QPushButton* btn_prev = nullptr;
    QLabel* lbl_result = nullptr;
    QToolButton* btn_close = nullptr;

signals:
    void FindRequested(bool forward);
    void Closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Close();

    TTarget eTarget = TTarget::Tree;
};
