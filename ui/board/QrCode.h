#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

namespace birzha {

// The QR code of a text, one pixel a module with the quiet zone around it; a null image when the text
// cannot be encoded.
QImage qrImage(const QString& text);

// Shows the QR code of a text, scaled to whole pixels a module, dark on light.
class QrCodeView : public QWidget
{
    Q_OBJECT
public:
    explicit QrCodeView(QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const { return m_text; }
    QSize sizeHint() const override { return {220, 220}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QImage m_code;
};

} // namespace birzha
