#pragma once
// The printer service: one document at a time, text lines and fitted pictures.
// Production: QtPrinter (platform/qt_printer.h) on the default printer, or into a
// PDF file for tests. Logic never talks to QPrinter directly.
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace rovozo {

enum class PageOrientation { Portrait, Landscape };

struct PrintResult {
    bool ok = false;
    QString error;  // set when !ok: what went wrong, for the user
};

class Printer {
public:
    virtual ~Printer() = default;
    // A printer is there to print on (a default printer, or the output file).
    virtual bool available() const = 0;
    // Starts a document. False when the device cannot be opened; lastError() says why.
    virtual bool beginDocument(PageOrientation orientation = PageOrientation::Portrait) = 0;
    // The printable area of the open document's page, in millimetres.
    virtual QSizeF printableSizeMm() const = 0;
    // Prints one line in the default font and moves to the next; starts a new page
    // when the page is full. TAB characters align at fixed tab stops.
    virtual void printLine(const QString& text) = 0;
    // Paints `image` scaled into `targetMm` (millimetres from the printable area's
    // top-left corner).
    virtual void paintImage(const QImage& image, const QRectF& targetMm) = 0;
    // Ends the document and sends it out. Any failure since beginDocument is reported.
    virtual PrintResult endDocument() = 0;
    virtual QString lastError() const = 0;
};

}  // namespace rovozo
