#include "app/tree/NodeImages.h"

#include "DataProvider/volume/Unit_DataBase.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <iterator>

namespace {

// Anything larger is not a node picture; refusing it keeps a hostile file
// from making us decode a huge image.
constexpr int MaxSourceSide = 1024;

QPixmap BlankPixmap()
{
    QPixmap blank(NodeImageSize, NodeImageSize);
    blank.fill(Qt::transparent);
    return blank;
}

bool HasPngSignature(const TBytes& bytes)
{
    static constexpr std::uint8_t Signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    return bytes.size() > sizeof Signature &&
           std::equal(std::begin(Signature), std::end(Signature), bytes.begin());
}

QImage DecodePng(const TBytes& bytes)
{
    if (!HasPngSignature(bytes))
        return {};
    QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    reader.setDecideFormatFromContent(false);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > MaxSourceSide || size.height() > MaxSourceSide)
        return {};
    return reader.read();
}

} // namespace

QIcon NodeImageFromBytes(const TBytes* bytes)
{
    QPixmap pixmap = BlankPixmap();
    if (bytes && !bytes->empty()) {
        const QImage image = DecodePng(*bytes);
        if (!image.isNull()) {
            // Other sizes are fitted into the square, centred, keeping their shape.
            const QImage fitted = image.size() == QSize(NodeImageSize, NodeImageSize)
                                      ? image
                                      : image.scaled(NodeImageSize, NodeImageSize,
                                                     Qt::KeepAspectRatio, Qt::SmoothTransformation);
            QPainter painter(&pixmap);
            painter.drawImage((NodeImageSize - fitted.width()) / 2,
                              (NodeImageSize - fitted.height()) / 2, fitted);
        }
    }
    return QIcon(pixmap);
}

std::vector<QIcon> ReadNodeImages(const TDataBase& db)
{
    // Each picture is decoded as it is read and only its small bitmap kept;
    // rows without one share a single blank.
    const QIcon blank = NodeImageFromBytes(nullptr);
    std::vector<QIcon> images;
    db.ForEachNodeImage([&](const TBytes* bytes) {
        images.push_back(bytes && !bytes->empty() ? NodeImageFromBytes(bytes) : blank);
    });
    return images;
}

void LoadNodeImagesInto(std::vector<QIcon>& images, const TDataBase* db)
{
    images = db ? ReadNodeImages(*db) : std::vector<QIcon>{};
}
