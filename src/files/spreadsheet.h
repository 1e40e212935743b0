#pragma once
// Spreadsheet export and import of the log grid.
#include <QString>

namespace rovozo {

class AppContext;

class Spreadsheet {
public:
    explicit Spreadsheet(AppContext& ctx);

private:
    AppContext& ctx_;
};

}  // namespace rovozo
