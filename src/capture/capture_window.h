#pragma once
// The capture window's model: its title, the picture box `Picture1` (which sizes
// itself to its picture), the menus and the window's size in twips. The Qt view
// mirrors it and forwards menu choices and the close request to Capture.
#include <QImage>
#include <QString>

#include <functional>
#include <vector>

#include "platform/controls.h"

namespace rovozo {

struct MenuItem {
    QString name;      // "mnuOpen"
    QString caption;   // "&Open"
    QString shortcut;  // "Ctrl+O"
    Handler onClick;
};

struct Menu {
    QString caption;  // "&File"
    std::vector<MenuItem*> items;
};

class CaptureWindow {
public:
    CaptureWindow();
    CaptureWindow(const CaptureWindow&) = delete;
    CaptureWindow& operator=(const CaptureWindow&) = delete;

    // Twips per picture pixel: the picture's pixels are screen pixels at 96 dpi.
    static constexpr int TwipsPerPixel = 15;
    // The menu bar and frame above and beside the picture.
    static constexpr int ExtraHeight = 800;
    static constexpr int ExtraWidth = 100;

    Window frmCapture;  // caption "Capture Window"; width and height in twips
    Control Picture1;   // at the window's top-left corner, sized to the picture
    bool autoSize = false;
    MenuItem mnuOpen, mnuFileSave, mnuPrint, mnuFileExit, mnuClear;
    Menu mnuFile, mnuTool;

    const QImage& picture() const { return picture_; }
    // Sets the picture; with self-sizing on, Picture1 takes the picture's size.
    void setPicture(const QImage& image);
    // Window size from the picture box: +800 twips high, +100 twips wide.
    void Form_Resize();

    bool shown() const { return shows_ > 0; }
    // Counts the show requests, so the view brings each new capture to the front.
    int showCount() const { return shows_; }
    void show();

    // The view's hooks: any change, and the window about to be released.
    std::function<void()> observer;
    std::function<void()> onUnload;

private:
    void notify() {
        if (observer) observer();
    }
    QImage picture_;
    int shows_ = 0;
};

}  // namespace rovozo
