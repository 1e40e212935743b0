// No caption of the window is cut: with the metric-compatible font the program asks
// for, and with a fallback whose glyphs are wider. The program runs linked to the
// virtual instrument and is walked through its views and settings; after every step
// each visible caption must fit the room its widget's style gives it. Where Qt states
// what a widget needs (size hints) that is the measure; otherwise the style's text rect.
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTableView>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include "logger/logger_modes.h"
#include "platform/qt_event_wait.h"
#include "support/sim_program.h"
#include "ui/lamp_widget.h"
#include "ui/main_window.h"

namespace rovozo::ui {
namespace {

QString describe(const QWidget* w, const QString& text, int need, int room) {
    const QString name =
        w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    return QStringLiteral("%1 \"%2\" needs %3 px, has %4").arg(name, text).arg(need).arg(room);
}

int advance(const QWidget* w, const QString& text) { return w->fontMetrics().size(Qt::TextShowMnemonic, text).width(); }

// Every caption of the window that its widget cuts, described.
QStringList cutCaptions(const MainWindow& window) {
    QStringList cut;
    auto check = [&cut](const QWidget* w, const QString& text, int need, int room) {
        if (need > room) cut << describe(w, text, need, room);
    };
    for (const QWidget* w : window.findChildren<QWidget*>()) {
        if (!w->isVisibleTo(&window) || w->width() <= 0) continue;
        if (auto* l = qobject_cast<const QLabel*>(w)) {
            if (!l->text().isEmpty()) check(l, l->text(), l->minimumSizeHint().width(), l->width());
        } else if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w)) {
            auto* b = static_cast<const QAbstractButton*>(w);
            if (!b->text().isEmpty()) check(b, b->text(), b->sizeHint().width(), b->width());
        } else if (auto* b = qobject_cast<const QPushButton*>(w)) {
            if (b->text().isEmpty() || b->objectName().startsWith(QLatin1String("qt_"))) continue;
            QStyleOptionButton opt;
            opt.initFrom(b);
            opt.text = b->text();
            const QRect r = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
            check(b, b->text(), advance(b, b->text()), r.width());
        } else if (auto* g = qobject_cast<const QGroupBox*>(w)) {
            if (!g->title().isEmpty()) check(g, g->title(), g->minimumSizeHint().width(), g->width());
        } else if (auto* c = qobject_cast<const QComboBox*>(w)) {
            QStyleOptionComboBox opt;
            opt.initFrom(c);
            opt.editable = false;
            opt.frame = c->hasFrame();
            const QRect field = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
            for (int i = 0; i < c->count(); ++i)
                check(c, c->itemText(i), advance(c, c->itemText(i)), field.width() - 2);
        } else if (auto* t = qobject_cast<const QTabBar*>(w)) {
            // The bar elides its tabs' texts when it is narrower than its hint.
            check(t, t->tabText(t->count() - 1), t->sizeHint().width(), t->width());
        } else if (auto* h = qobject_cast<const QHeaderView*>(w)) {
            // The last section stretches over what the others leave.
            for (int i = 0; i + 1 < h->count(); ++i) {
                const QString text = h->model()->headerData(i, h->orientation()).toString();
                check(h, text, h->sectionSizeHint(i), h->sectionSize(i));
            }
        } else if (auto* lamp = qobject_cast<const LampWidget*>(w)) {
            check(lamp, lamp->caption(), advance(lamp, lamp->caption()), lamp->textRect().width());
        }
    }
    return cut;
}

struct FontCase {
    const char* name;
    QString family;
};
// Failure messages name the case.
void PrintTo(const FontCase& c, std::ostream* os) { *os << c.name; }

class CaptionFitTest : public ::testing::TestWithParam<FontCase> {
protected:
    void SetUp() override {
        const QString family = GetParam().family;
        QFont font = family.isEmpty() ? MainWindow::designFont() : QFont(family);
        font.setPointSizeF(8.25);
        // The point of the test is the real font: a missing one is a broken machine, not a pass.
        ASSERT_TRUE(QFontInfo(font).family() == (family.isEmpty() ? QStringLiteral("Liberation Sans") : family))
            << "font not installed: " << QFontInfo(font).family().toStdString()
            << " (scripts/install-deps.sh brings fonts-liberation2 and fonts-dejavu-core)";
        sim::InstrumentOptions instrument;
        instrument.model = QStringLiteral("R7830");
        program = std::make_unique<test::SimulatedProgram>(instrument, &wait);
        program->ctx.link.ModelId = QStringLiteral("R7830 ");
        program->ctx.ch.RxUpdate = true;
        program->ctx.labels->initList();  // with the model's extra function
        program->ctx.ch.RxUpdate = false;
        window = std::make_unique<MainWindow>(program->ctx, font);
        window->show();
    }
    // Records the captions cut at this step.
    void check(const QString& step) {
        for (const QString& c : cutCaptions(*window)) ADD_FAILURE() << step.toStdString() << ": " << c.toStdString();
    }
    // Clicks a button until the instrument's answer stops changing the label it drives.
    void sweep(Button& b, const Label& shows, const QString& step) {
        for (int i = 0; i < 32; ++i) {
            const QString before = shows.caption();
            b.userClick();
            program->form.tmrInt.tick();
            check(step + " " + shows.caption());
            if (shows.caption() == before) return;
        }
    }
    MainForm& f() { return program->form; }

    QtEventWait wait;
    std::unique_ptr<test::SimulatedProgram> program;
    std::unique_ptr<MainWindow> window;
};

TEST_P(CaptionFitTest, NoCaptionIsCutInAnyView) {
    check("design");
    ASSERT_TRUE(program->link());
    if (f().cmdStart.caption() == "Start") f().cmdStart.userClick();
    f().tmrInt.tick();
    check("linked, scope");

    for (int k = 0; k < 2; ++k) {
        sweep(f().cmdVu[static_cast<size_t>(k)], f().lblVd[static_cast<size_t>(k)], "V/div up");
        sweep(f().cmdVd[static_cast<size_t>(k)], f().lblVd[static_cast<size_t>(k)], "V/div down");
        for (CheckBox* box : {&f().chkVac[static_cast<size_t>(k)], &f().chkVat[static_cast<size_t>(k)]}) {
            box->userClick();
            check(box->name + " once");
            box->userClick();
        }
    }
    sweep(f().cmdTud[0], f().lblHd, "T/div up");
    sweep(f().cmdTud[1], f().lblHd, "T/div down");
    for (auto& source : f().optTS) {
        source.userClick();
        f().cmdSlp.userClick();
        f().tmrInt.tick();
        check(source.name);
    }
    // The widest texts the instrument's fixed fields and the measurements can carry.
    f().lblDmm.setCaption(QStringLiteral("-888.8mV "));
    f().panAfn.setCaption(QStringLiteral("Pulse Width"));
    f().lblMeas[0].setVisible(true);
    f().lblMeas[0].setCaption(QStringLiteral("A 88.8mVpp -88.8mV 88.8MHz"));
    f().lblMeas[1].setVisible(true);
    f().lblMeas[1].setCaption(QStringLiteral("B 88.8kVpp -88.8kV \u2014"));
    check("widest scope readouts");

    f().SSTab1.userSelect(1);
    check("meter tab");
    for (auto& fun : f().optFun) {
        fun.userClick();
        f().tmrInt.tick();
        check(fun.caption());
    }
    f().dmmMrdg.setCaption(QStringLiteral("-88888"));
    f().dmmMrge.setCaption(QStringLiteral("M\u03a9 "));
    check("widest reading");
    for (int mode = 0; mode < f().cmbDmod.listCount(); ++mode) {
        f().cmbDmod.setListIndex(mode);
        f().tmrInt.tick();
        check(f().cmbDmod.text());
        if (f().cmdSetup.enabled()) {
            f().cmdSetup.userClick();
            check(f().cmbDmod.text() + " set-up");
            f().cmdSet[1].userClick();
        }
        for (auto& y : f().lblYdg)
            if (y.visible()) y.setCaption(QStringLiteral("-88888mV"));
        check(f().cmbDmod.text() + " widest statistics");
        for (int span = 0; span < 12 && f().picStm.visible(); ++span) {
            f().cmdSud[1].userClick();
            check(f().cmbDmod.text() + " span " + f().lblStm.caption());
        }
    }
    f().StatusBar1.setPanel(1, QStringLiteral("Searching COM4 at 1200 baud ..."));
    check("status");
}

INSTANTIATE_TEST_SUITE_P(Fonts, CaptionFitTest,
                         ::testing::Values(FontCase{"DesignFont", {}}, FontCase{"DejaVuFallback", "DejaVu Sans"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rovozo::ui
