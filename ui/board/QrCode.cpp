#include "ui/board/QrCode.h"

#include <QPainter>
#include <memory>
#include <qrencode.h>

namespace birzha {

namespace {

// The four modules of light around the code that a reader needs to find it.
constexpr int QuietZone = 4;

} // namespace

QImage qrImage(const QString& text)
{
    if (text.isEmpty())
        return {};
    const QByteArray bytes = text.toUtf8();
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString8bit(bytes.constData(), 0, QR_ECLEVEL_M), &QRcode_free);
    if (!code)
        return {};
    const int side = code->width + 2 * QuietZone;
    QImage image(side, side, QImage::Format_Mono);
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    image.fill(0);
    for (int y = 0; y < code->width; ++y)
        for (int x = 0; x < code->width; ++x)
            if (code->data[y * code->width + x] & 1)
                image.setPixel(x + QuietZone, y + QuietZone, 1);
    return image;
}

QrCodeView::QrCodeView(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(120, 120);
}

void QrCodeView::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    m_code = qrImage(text);
    update();
}

void QrCodeView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (m_code.isNull())
        return;
    // Whole pixels a module keep every edge sharp for a phone's camera.
    const int module = std::max(1, std::min(width(), height()) / m_code.width());
    const int side = module * m_code.width();
    const QRect target((width() - side) / 2, (height() - side) / 2, side, side);
    p.drawImage(target, m_code);
}

} // namespace birzha
