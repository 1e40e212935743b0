#pragma once
// A printer that records documents instead of printing them.
#include <QImage>
#include <QRectF>
#include <QStringList>

#include <vector>

#include "platform/printer.h"

namespace rovozo::test {

class FakePrinter : public Printer {
public:
    struct Picture {
        QImage image;
        QRectF targetMm;
    };
    struct Document {
        PageOrientation orientation = PageOrientation::Portrait;
        QStringList lines;
        std::vector<Picture> pictures;
        bool ended = false;
    };

    bool available() const override { return present; }
    bool beginDocument(PageOrientation orientation) override {
        if (!present || failBegin) {
            error = "The printer cannot be opened.";
            return false;
        }
        documents.push_back({orientation, {}, {}, false});
        return true;
    }
    QSizeF printableSizeMm() const override {
        if (!documents.empty() && documents.back().orientation == PageOrientation::Landscape)
            return pageMm.transposed();
        return pageMm;
    }
    void printLine(const QString& text) override { documents.back().lines << text; }
    void paintImage(const QImage& image, const QRectF& targetMm) override {
        documents.back().pictures.push_back({image, targetMm});
    }
    PrintResult endDocument() override {
        documents.back().ended = true;
        if (failEnd) return {false, error = "The printer reported an error."};
        return {true, {}};
    }
    QString lastError() const override { return error; }

    bool present = true;
    bool failBegin = false;
    bool failEnd = false;
    QSizeF pageMm{190.0, 277.0};  // portrait printable area
    std::vector<Document> documents;
    QString error;
};

}  // namespace rovozo::test
