#pragma once
// The label tables and lists that turn instrument codes into texts. initList fills
// them once at start-up (RxUpdate set, ModelId known); the tables in ctx.rep keep
// their fixed lengths, so a code beyond a table's end is a failure of the token that
// uses it, while a code on an empty entry shows an empty text.
#include <QString>

namespace rovozo {

struct LinkSettings;
struct LoggerState;
struct MainForm;
struct ReplyState;

class LabelTables {
public:
    LabelTables(MainForm& form, ReplyState& rep, LoggerState& log, const LinkSettings& link);
    void initList();

    // The function list holds "Dwell" only for this model (blanks around it ignored).
    static bool hasDwell(const QString& modelId);

private:
    MainForm& form_;
    ReplyState& rep_;
    LoggerState& log_;
    const LinkSettings& link_;
};

}  // namespace rovozo
