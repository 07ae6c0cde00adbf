/*
 * Shows notices in one label over the host widget, centred near the top of the last area given.
 * The lasting text is stored apart from the label's own, so a passing notice can cover it and
 * expire() can bring it back when the single-shot timer fires.
 */
#include "NoticeOverlay.h"

#include <QLabel>
#include <QTimer>

#include <algorithm>

namespace zksheet::view {

namespace {

constexpr int kPassingMs = 5000;
constexpr int kMaxWidth = 520;
constexpr int kMinWidth = 120;

} // namespace

NoticeOverlay::NoticeOverlay(QWidget* host)
    : QObject(host), label_(new QLabel(host)), timer_(new QTimer(this))
{
    label_->setWordWrap(true);
    label_->setAlignment(Qt::AlignCenter);
    label_->setAutoFillBackground(true);
    label_->setMargin(8);
    label_->setStyleSheet(QStringLiteral(
        "QLabel { background: #fff4ce; color: #3b2f00; border: 1px solid #e0c060; }"));
    label_->hide();
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &NoticeOverlay::expire);
}

void NoticeOverlay::showPassing(const QString& text, const QRect& area)
{
    area_ = area;
    show(text);
    // Starting a running timer restarts it, so a second passing notice gets its full time.
    timer_->start(kPassingMs);
}

void NoticeOverlay::showLasting(const QString& text, const QRect& area)
{
    area_ = area;
    lasting_ = text;
    // passing() reads the timer, so it must not keep running for a notice this one replaced.
    timer_->stop();
    show(text);
}

void NoticeOverlay::clear()
{
    lasting_.clear();
    timer_->stop();
    label_->hide();
}

void NoticeOverlay::place(const QRect& area)
{
    area_ = area;
    if (!label_->isHidden())
        show(label_->text());
}

QString NoticeOverlay::text() const
{
    return label_->isHidden() ? QString() : label_->text();
}

bool NoticeOverlay::passing() const
{
    return timer_->isActive();
}

void NoticeOverlay::expire()
{
    timer_->stop();
    if (lasting_.isEmpty())
        label_->hide();
    else
        show(lasting_);
}

void NoticeOverlay::show(const QString& text)
{
    label_->setText(text);
    // An area 400 wide gives 384, one 1000 wide gives 520. The width is fixed first so that
    // adjustSize() can fit the height to the wrapped text.
    label_->setFixedWidth(std::max(std::min(area_.width() - 16, kMaxWidth), kMinWidth));
    label_->adjustSize();
    label_->move(area_.left() + (area_.width() - label_->width()) / 2, area_.top() + 12);
    label_->show();
    label_->raise();
}

} // namespace zksheet::view
