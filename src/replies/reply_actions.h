#pragma once
// What the reply interpreter asks of the rest of the window: the panels of a tab and of
// a logger mode, the trend plot and the log grid. The interpreter declares it; the
// program that builds the window supplies it from those subsystems.
#include <QString>

namespace rovozo {

class ReplyActions {
public:
    virtual ~ReplyActions() = default;

    // The panels of the tab SSTab1 now shows.
    virtual void showTab() = 0;
    // The panels and captions of logger mode `mode` (a cmbDmod position).
    virtual void setSubPan(int mode) = 0;

    // The trend plot: erased, bar at 0 (the buffer keeps its entries).
    virtual void restartTrend() = 0;
    // Stores and draws one trend point; false when the index is outside the plot or
    // the entry is no value.
    virtual bool drawTrendPoint(int index, const QString& entry) = 0;
    // Writes the ".trd" file of the complete plot; false on failure (already told).
    virtual bool saveTrd() = 0;

    // The log's row rule; false when the grid is full (the log ends there).
    virtual bool writeLogRow(const QString& number, const QString& time, const QString& reading) = 0;
    // A marker in the time column of the current row.
    virtual void writeLogMarker(const QString& text) = 0;
};

}  // namespace rovozo
