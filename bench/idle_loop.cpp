// The floor under the window's figure at 100 records/s: what a Qt program costs on this
// machine that does nothing but wake 100 times a second (a shown widget and a 10 ms
// timer, the offscreen platform, as the window's live run). On a shared machine it moves
// with the host's load, as the window's figure does: printed beside it, it tells the two
// apart.
//
// With --frames it also shows what the window shows at that rate, with nothing behind
// it: every second wake-up (at 100 records/s the window refreshes with every other
// record) a screen of the scope screen's size copies the lines' rectangle from its image,
// the three readouts over it repaint (one with a new text, one moved, one only because
// the lines run under it) and two readouts beside it take new texts. The difference to
// the window's figure is what the program itself costs: the exchange, the instrument,
// the records' way to the display, the measurements and the traces.
//
//   bench_idle_loop [seconds] [--frames]      (default 8 seconds)
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// An opaque surface that puts its image back where it is asked to, as the scope screen
// does once its lines are composed.
class Screen : public QWidget {
public:
    explicit Screen(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

protected:
    void paintEvent(QPaintEvent* event) override {
        if (image_.size() != size()) {
            image_ = QImage(size(), QImage::Format_RGB32);
            image_.fill(Qt::black);
        }
        QPainter p(this);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        for (const QRect& r : event->region()) {
            p.setClipRect(r);
            p.drawImage(0, 0, image_);
        }
    }

private:
    QImage image_;
};

QLabel* readout(QWidget* parent, const QFont& font, QSize size, QPoint at) {
    auto* l = new QLabel(parent);
    l->setFont(font);
    l->setFixedSize(size);  // a new text then posts no layout request
    l->move(at);
    return l;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    double seconds = 8.0;
    bool frames = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0)
            frames = true;
        else
            seconds = std::atof(argv[i]);
    }
    QWidget window;
    window.resize(640, 480);
    // The window's scope screen and its readouts, in their places on the offscreen
    // platform (96 dpi); the lines' rectangle is that of the demo's two traces.
    auto* screen = new Screen(&window);
    screen->setGeometry(8, 32, 313, 225);
    const QRect lines(32, 4, 253, 172);
    QFont font = window.font();
    font.setStyleStrategy(QFont::PreferNoShaping);  // as the window's readouts
    QLabel* meter = readout(screen, font, {161, 17}, {32, 4});
    QLabel* function = readout(screen, font, {144, 17}, {136, 8});
    function->setText(QStringLiteral("Vdc"));
    QLabel* marker = readout(screen, font, {13, 9}, {39, 84});
    marker->setText(QStringLiteral("T"));
    QLabel* measures[2] = {readout(&window, font, {200, 17}, {340, 300}),
                           readout(&window, font, {200, 17}, {340, 320})};
    window.show();

    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        ++ticks;
        if (!frames || ticks % 2) return;
        screen->update(lines);
        meter->setText(QString::number(ticks * 0.001234, 'f', 4) + QStringLiteral(" V"));
        marker->move(39, 84 + ticks % 5);
        for (int i = 0; i < 2; ++i)
            measures[i]->setText(QString::number((i + 1) * ticks * 0.5, 'f', 2) + QStringLiteral(" mV"));
    });
    tick.start(10);
    // Measured from a moment after start-up, as the window's run is from its first record.
    double cpu0 = 0;
    QElapsedTimer wall;
    QTimer::singleShot(200, [&] {
        cpu0 = cpuSeconds();
        ticks = 0;
        wall.start();
        QTimer::singleShot(static_cast<int>(seconds * 1000), [&] {
            std::printf("ticks=%d seconds=%.3f cpu_seconds=%.4f\n", ticks, wall.nsecsElapsed() / 1e9,
                        cpuSeconds() - cpu0);
            std::fflush(stdout);
            app.quit();
        });
    });
    return app.exec();
}
