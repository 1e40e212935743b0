#pragma once
// The label tables and lists that turn codes into texts.
#include <QString>

namespace rovozo {

class AppContext;

class LabelTables {
public:
    explicit LabelTables(AppContext& ctx);
    void initList();

private:
    AppContext& ctx_;
};

}  // namespace rovozo
