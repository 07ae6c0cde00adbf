/*
 * Key events go straight into the fixed array, and painting shows one dot for each character held.
 * nLength says how much of the array counts: Text, the dots and LengthChanged all go by it.
 * Typing, Backspace and Clear each end with a repaint and the signal, so a listener can follow the
 * length without reading the text.
 */
#include "app/keys/SecretField.h"

#include "DataProvider/volume/VolumeKey.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

TSecretField::TSecretField(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

TSecretField::~TSecretField()
{
    WipeMemory(chars.data(), chars.size());
}

void TSecretField::Clear() noexcept
{
    // The whole array is wiped, not just the first nLength characters. The signal below goes out
    // even if the field was already empty.
    WipeMemory(chars.data(), chars.size());
    nLength = 0;
    update();
    emit LengthChanged(0);
}

QSize TSecretField::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int width = metrics.horizontalAdvance(QChar(0x25CF)) * int(Capacity) + 16;
    return {width, metrics.height() + 10};
}

void TSecretField::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Backspace) {
        if (nLength > 0) {
            // The removed character is overwritten at once instead of being left behind the
            // shortened length.
            chars[--nLength] = '\0';
            update();
            emit LengthChanged(int(nLength));
        }
        return;
    }
    const QString text = event->text();
    if (text.size() == 1 && text[0].unicode() >= 0x20 && text[0].unicode() <= 0x7e &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        // With 16 characters held, a 17th is swallowed: no change, no signal, and the dialog does
        // not get the key either.
        if (nLength < Capacity) {
            chars[nLength++] = static_cast<char>(text[0].unicode());
            update();
            emit LengthChanged(int(nLength));
        }
        return;
    }
    // Enter, Esc and Tab go on to the dialog.
    QWidget::keyPressEvent(event);
}

void TSecretField::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    QStyleOptionFrame frame;
    frame.initFrom(this);
    frame.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, this);
    frame.state |= QStyle::State_Sunken;
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &frame, &painter, this);
    const QString dots(qsizetype(nLength), QChar(0x25CF));
    painter.drawText(rect().adjusted(6, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft, dots);
}
