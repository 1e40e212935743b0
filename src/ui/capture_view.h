#pragma once
// The Qt view of the capture window: a menu bar mirroring the model's menus and the
// picture at the top-left corner. It lives as long as its model; closing it asks
// Capture to release the window.
#include <QMainWindow>

#include "capture/capture.h"
#include "ui/view_support.h"

class QLabel;

namespace rovozo::ui {

class CaptureView : public QMainWindow {
    Q_OBJECT
public:
    CaptureView(Capture& capture, CaptureWindow& model, QWidget* parent = nullptr);
    ~CaptureView() override;
    QLabel* pictureLabel() const { return picture_; }

    // Shows a view for every capture window the program creates.
    static void attach(Capture& capture, QWidget* owner);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void sync();
    Capture& capture_;
    CaptureWindow* model_;
    QLabel* picture_ = nullptr;
    int shows_ = 0;
};

}  // namespace rovozo::ui
