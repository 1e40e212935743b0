#include "platform/qt_printer.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <cmath>

namespace rovozo {

QtPrinter::QtPrinter() : printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (!info.isNull()) printer_->setPrinterName(info.printerName());
}

QtPrinter::QtPrinter(const QString& pdfPath)
    : printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)), toFile_(true) {
    printer_->setOutputFormat(QPrinter::PdfFormat);
    printer_->setOutputFileName(pdfPath);
}

QtPrinter::~QtPrinter() {
    if (painter_ && painter_->isActive()) painter_->end();
}

bool QtPrinter::available() const {
    return toFile_ ? !printer_->outputFileName().isEmpty() : !QPrinterInfo::defaultPrinter().isNull();
}

bool QtPrinter::beginDocument(PageOrientation orientation) {
    error_.clear();
    failed_ = false;
    if (painter_ && painter_->isActive()) {
        error_ = QStringLiteral("A document is already being printed.");
        return false;
    }
    if (!available()) {
        error_ = QStringLiteral("No printer is installed.");
        return false;
    }
    printer_->setPageOrientation(orientation == PageOrientation::Landscape ? QPageLayout::Landscape
                                                                           : QPageLayout::Portrait);
    painter_ = std::make_unique<QPainter>();
    if (!painter_->begin(printer_.get())) {
        painter_.reset();
        error_ = toFile_ ? QStringLiteral("Cannot write %1.").arg(printer_->outputFileName())
                         : QStringLiteral("The printer %1 cannot be opened.").arg(printer_->printerName());
        return false;
    }
    y_ = 0.0;
    return true;
}

QSizeF QtPrinter::printableSizeMm() const { return printer_->pageLayout().paintRect(QPageLayout::Millimeter).size(); }

double QtPrinter::mmToDevice(double mm) const { return mm * printer_->resolution() / 25.4; }

void QtPrinter::printLine(const QString& text) {
    if (!painter_ || !painter_->isActive()) return;
    QFontMetricsF fm(painter_->font(), printer_.get());
    const double height = fm.lineSpacing();
    const QRectF page = printer_->pageLayout().paintRectPixels(printer_->resolution());
    if (y_ > 0 && y_ + height > page.height()) {
        if (!printer_->newPage()) {
            failed_ = true;
            error_ = QStringLiteral("Cannot start a new page.");
        }
        y_ = 0.0;
    }
    // Each TAB moves to the next tab stop beyond the text so far.
    const double stop = TabStopChars * fm.averageCharWidth();
    double x = 0.0;
    const QStringList fields = text.split(QLatin1Char('\t'));
    for (int i = 0; i < fields.size(); ++i) {
        if (i > 0) x = (std::floor(x / stop) + 1) * stop;
        painter_->drawText(QPointF(x, y_ + fm.ascent()), fields[i]);
        x += fm.horizontalAdvance(fields[i]);
    }
    y_ += height;
}

void QtPrinter::paintImage(const QImage& image, const QRectF& targetMm) {
    if (!painter_ || !painter_->isActive()) return;
    QRectF target(mmToDevice(targetMm.x()), mmToDevice(targetMm.y()), mmToDevice(targetMm.width()),
                  mmToDevice(targetMm.height()));
    painter_->drawImage(target, image);
}

PrintResult QtPrinter::endDocument() {
    if (!painter_) return {false, error_.isEmpty() ? QStringLiteral("No document was started.") : error_};
    bool ended = painter_->end();
    painter_.reset();
    if (!ended || failed_ || printer_->printerState() == QPrinter::Error)
        return {false, error_.isEmpty() ? QStringLiteral("The printer reported an error.") : error_};
    return {true, {}};
}

}  // namespace rovozo
