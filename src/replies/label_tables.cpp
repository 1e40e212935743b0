#include "replies/label_tables.h"

#include "form/main_form.h"
#include "form/window_state.h"
#include "link/link_state.h"

#include "protocol/answer_fields.h"

namespace rovozo {

namespace {

const char* const ModeItems[] = {"DATA LOGGER", "RECORD MODE", "RELATIVE MODE", "COMPARE MODE", "TREND PLOT"};
const char* const Vdivs[] = {"50mV", "0.1V", "0.2V", "0.5V", "1V",   "2V",  "5V",
                             "10V",  "20V",  "50V",  "100V", "200V", "500V"};
const char* const Ohms[] = {"2k", "20k", "200k", "2M"};
const char* const Tdivs[] = {"1uS", "2uS",  "5uS",  "10uS", "20uS", "50uS", "0.1mS", "0.2mS", "0.5mS", "1mS", "2mS",
                             "5mS", "10mS", "20mS", "50mS", "0.1S", "0.2S", "0.5S",  "1S",    "2S",    "5S"};
const char* const Functions[] = {"DCV", "ACV", "OHM", "BZ", "Hz", "RPM", "Pulse Width", "Duty"};

// Fills the first entries from `texts` and empties the rest.
template <size_t N, size_t M>
void fill(std::array<QString, N>& table, const char* const (&texts)[M]) {
    static_assert(M <= N);
    for (size_t i = 0; i < N; ++i) table[i] = i < M ? QString::fromLatin1(texts[i]) : QString();
}

}  // namespace

LabelTables::LabelTables(MainForm& form, ReplyState& rep, LoggerState& log, const LinkSettings& link)
    : form_(form), rep_(rep), log_(log), link_(link) {}

bool LabelTables::hasDwell(const QString& modelId) { return protocol::hasDwell(modelId); }

void LabelTables::initList() {
    auto& f = form_;
    auto& rep = rep_;

    // Filled once; clearing first keeps a second call from doubling the lists.
    f.cmbDmod.clear();
    for (const char* mode : ModeItems) f.cmbDmod.addItem(QLatin1String(mode));

    for (size_t i = 0; i < rep.SpanText.size(); ++i)
        rep.SpanText[i] = protocol::spanText(static_cast<int>(i)).value_or(QString());
    log_.SpanIdx = 0;
    f.lblStm.setCaption(rep.SpanText[log_.SpanIdx]);

    fill(rep.VdivText, Vdivs);
    fill(rep.OhmText, Ohms);
    fill(rep.TdivText, Tdivs);

    f.cmbFun.clear();
    for (const char* function : Functions) f.cmbFun.addItem(QLatin1String(function));
    if (hasDwell(link_.ModelId)) f.cmbFun.addItem(QStringLiteral("Dwell"));
    f.cmbFun.setListIndex(0);

    auto& grid = f.grdLog;
    if (grid.cols() < 4) grid.setCols(4);
    if (grid.rows() < 1) grid.setRows(1);
    grid.setColWidth(0, 900);  // column 1 keeps the layout's width
    grid.setColWidth(2, 1200);
    grid.setColWidth(3, 1500);
    static const char* const headings[4] = {"  R/No", "Time", "Reading", "    Remarks"};
    for (int c = 0; c < 4; ++c) grid.setTextMatrix(0, c, QLatin1String(headings[c]));
    for (int c = 0; c < 3; ++c) grid.setColAlignment(c, Grid::Align::Center);
}

}  // namespace rovozo
