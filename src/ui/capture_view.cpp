#include "ui/capture_view.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPixmap>

namespace rovozo::ui {

CaptureView::CaptureView(Capture& capture, CaptureWindow& model, QWidget* parent)
    : QMainWindow(parent, Qt::Window), capture_(capture), model_(&model) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    setObjectName(model.frmCapture.name);
    for (Menu* menu : {&model.mnuFile, &model.mnuTool}) {
        QMenu* m = menuBar()->addMenu(menu->caption);
        for (MenuItem* item : menu->items) {
            QAction* a = m->addAction(item->caption);
            a->setObjectName(item->name);
            a->setShortcut(QKeySequence(item->shortcut));
            // Resolve the handler at click time: the model may be gone by then.
            connect(a, &QAction::triggered, this, [this, item] {
                if (model_ && item->onClick) item->onClick();
            });
        }
    }
    auto* central = new QWidget(this);
    picture_ = new QLabel(central);
    picture_->setObjectName(model.Picture1.name);
    picture_->setAccessibleName(QStringLiteral("Captured picture"));
    picture_->move(0, 0);
    setCentralWidget(central);
    model.observer = [this] { sync(); };
    model.onUnload = [this] {
        model_ = nullptr;
        hide();
        deleteLater();
    };
    sync();
}

CaptureView::~CaptureView() {
    if (model_) {
        model_->observer = nullptr;
        model_->onUnload = nullptr;
    }
}

void CaptureView::attach(Capture& capture, QWidget* owner) {
    capture.onWindowCreated = [&capture, owner](CaptureWindow& w) { new CaptureView(capture, w, owner); };
}

void CaptureView::sync() {
    if (!model_) return;
    const TwipScale s = TwipScale::of(this);
    setWindowTitle(model_->frmCapture.caption());
    const QImage& img = model_->picture();
    if (img.isNull())
        picture_->clear();
    else
        picture_->setPixmap(QPixmap::fromImage(img));
    picture_->resize(s.x(model_->Picture1.width()), s.y(model_->Picture1.height()));
    // The model's size is the outer one; the frame the window manager adds is not ours.
    const QSize frameExtra = frameGeometry().size() - geometry().size();
    const QSize outer(s.x(model_->frmCapture.width()), s.y(model_->frmCapture.height()));
    const QSize client(
        std::max(outer.width() - frameExtra.width(), picture_->width()),
        std::max(outer.height() - frameExtra.height(), picture_->height() + menuBar()->sizeHint().height()));
    if (size() != client) resize(client);
    if (model_->showCount() != shows_) {
        // A fresh capture comes to the front, over the main window.
        shows_ = model_->showCount();
        show();
        raise();
        activateWindow();
    }
}

void CaptureView::closeEvent(QCloseEvent* event) {
    event->accept();
    if (model_) capture_.closeWindow();
}

}  // namespace rovozo::ui
