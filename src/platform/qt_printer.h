#pragma once
// The printer service on Qt Print Support: the system's default printer, or a PDF
// file (for tests and for users without a printer).
#include <QString>

#include <memory>

#include "platform/printer.h"

class QPainter;
class QPrinter;

namespace rovozo {

class QtPrinter : public Printer {
public:
    // The system's default printer.
    QtPrinter();
    // Prints into a PDF file at `pdfPath` (replaced at the end of each document).
    explicit QtPrinter(const QString& pdfPath);
    ~QtPrinter() override;

    bool available() const override;
    bool beginDocument(PageOrientation orientation) override;
    QSizeF printableSizeMm() const override;
    void printLine(const QString& text) override;
    void paintImage(const QImage& image, const QRectF& targetMm) override;
    PrintResult endDocument() override;
    QString lastError() const override { return error_; }

    // Tab stops for printed lines, in average character widths.
    static constexpr int TabStopChars = 12;

private:
    double mmToDevice(double mm) const;

    std::unique_ptr<QPrinter> printer_;
    std::unique_ptr<QPainter> painter_;
    bool toFile_ = false;
    double y_ = 0.0;
    bool failed_ = false;
    QString error_;
};

}  // namespace rovozo
