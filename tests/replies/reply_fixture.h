#pragma once
// A fresh program context with the label tables filled, RxUpdate set as the command
// channel sets it while tokens are interpreted, and helpers that feed tokens the way
// the token splitter does (the last token of a frame keeps the frame's ETX).
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "app/window_program.h"
#include "replies/label_tables.h"
#include "replies/reply_interpreter.h"
#include "support/fakes.h"

namespace rovozo::test {

inline const QString Etx = QString(QChar(3));

class ReplyTest : public ::testing::Test {
protected:
    explicit ReplyTest(const QString& model = QStringLiteral("R7710 ")) {
        ctx.link.ModelId = model;
        ctx.link.ProgramFolder = folder.path();  // the trend file lands here
        ctx.ch.RxUpdate = true;
        ctx.labels->initList();
    }

    // One token, exactly as given.
    void token(const QString& t) { ctx.replies->dspSinf(t); }

    // A frame's content, split at ',' with ETX closing the last token.
    void frame(const QString& content) {
        const QStringList parts = (content + Etx).split(QLatin1Char(','));
        for (const QString& t : parts) ctx.replies->dspSinf(t);
    }

    // Selects the meter tab and a logger mode directly (no reply involved).
    void meterMode(int mode) {
        ctx.form.SSTab1.setTab(1);
        ctx.form.cmbDmod.setListIndex(mode);
    }

    int failures() const { return ctx.replies->failedTokens(); }

    QTemporaryDir folder;
    FakeServices fakes;
    WindowProgram ctx{fakes.services()};
    MainForm& f = ctx.form;
};

}  // namespace rovozo::test
